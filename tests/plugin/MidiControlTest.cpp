// Controllers and program changes through the processor: the parameter
// objects take the values and their listeners (host, editor) hear of them;
// the controller map is saved with the state.
#include "ProcessorHarness.h"

#include <Settings.h>
#include <presets/FactoryPresets.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Keeps the index of every parameter whose value changed; gestures are ignored.
struct ChangeRecorder : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int index, float) override { indexes.push_back (index); }
    void parameterGestureChanged (int, bool) override { }
    std::vector<int> indexes;
};

// Copies the saved state into a byte vector, so two states can be compared with ==.
std::vector<char> stateOf (VelmoranAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto* bytes = static_cast<const char*> (block.getData ());
    return { bytes, bytes + block.getSize () };
}

// The message waits in the harness at time 0 and takes effect on the next render.
void programChange (ProcessorHarness& organ, int program, int channel = 1)
{
    organ.pending.addEvent (juce::MidiMessage::programChange (channel, program), 0);
}
} // namespace

TEST (ProcessorControllers, EveryStandardControllerSetsAndNotifiesItsParameter)
{
    struct Case
    {
        int controller;
        const char* id;
        int value;
        float expected;
    };

    // The drawbar controllers read inverted: 0 gives 8 and 127 gives 0, so 64 gives 8 × (127 − 64)
    // / 127 = 8 × 63 / 127.
    const Case cases[] {
        { 12, "drawbar0", 127, 0.0f },
        { 20, "drawbar8", 0, 8.0f },
        { 21, "lowdrawbar0", 0, 8.0f },
        { 29, "lowdrawbar8", 127, 0.0f },
        { 33, "pedaldrawbar0", 0, 8.0f },
        { 34, "pedaldrawbar1", 0, 8.0f },
        { 7, "volume", 0, -60.0f },
        { 11, "expression", 0, 0.0f },
        { 16, "drawbar4", 64, 8.0f * 63.0f / 127.0f },
    };

    ProcessorHarness organ;
    ChangeRecorder recorder;

    // Listening on every parameter is what lets a stray second notification show up.
    for (auto* p : organ.processor.getParameters ())
        p->addListener (&recorder);

    for (const auto& c : cases)
    {
        recorder.indexes.clear ();
        // The controller goes out on channel 11, so the map is expected to act on any channel.
        organ.controller (c.controller, c.value, 11);
        organ.render (32);
        EXPECT_NEAR (organ.get (c.id), c.expected, 1.0e-4f) << c.id;
        // Exactly one parameter may change for each controller.
        ASSERT_EQ (recorder.indexes.size (), 1u) << c.id;
        EXPECT_EQ (recorder.indexes[0], quarbell::parameterIndex (c.id)) << c.id;
    }

    for (auto* p : organ.processor.getParameters ())
        p->removeListener (&recorder);
}

TEST (ProcessorControllers, ProgramChangeAppliesThePresetButNotTheSplitSwitch)
{
    for (int program : { 0, 6, 12 })
    {
        ProcessorHarness organ;
        // The reference has the preset applied directly, the result a program change should match.
        VelmoranAudioProcessor reference;
        organ.set ("splitkeyboard", 1.0f);
        organ.set ("volume", -12.0f);
        quarbell::applyFactoryPreset (reference.getParameters (), program);

        ChangeRecorder recorder;
        organ.processor.findParameter ("drawbar0")->addListener (&recorder);
        programChange (organ, program, 3);
        organ.render (32);
        organ.processor.findParameter ("drawbar0")->removeListener (&recorder);

        // Though the whole preset lands, drawbar0 is notified only once.
        EXPECT_EQ (recorder.indexes.size (), 1u) << "program " << program;
        EXPECT_EQ (organ.get ("splitkeyboard"), 1.0f);
        EXPECT_EQ (organ.get ("volume"), -12.0f) << "presets leave later parameters alone";

        // Only the table's first numOriginalParameters are compared; volume, which lies beyond
        // them, is checked above.
        for (int i = 0; i < quarbell::numOriginalParameters; ++i)
        {
            const auto* id = quarbell::parameterTable[(size_t) i].id;

            if (juce::String (id) != "splitkeyboard")
                EXPECT_EQ (organ.processor.parameter (i).getValue (), reference.parameter (i).getValue ())
                    << id << ", program " << program;
        }
    }
}

TEST (ProcessorControllers, ProgramChangesOutsideThePresetsAreIgnored)
{
    ProcessorHarness organ;
    // Programs 13, 64 and 127 must leave every byte of the state unchanged.
    const auto before = stateOf (organ.processor);

    for (int program : { 13, 64, 127 })
        programChange (organ, program);

    organ.render (32);
    EXPECT_EQ (stateOf (organ.processor), before);
}

TEST (ProcessorControllers, DefaultStateIsTheBlobWithoutAMap)
{
    VelmoranAudioProcessor processor;
    juce::MemoryBlock plain;
    // The default map adds nothing to the state, so it matches the plain settings blob byte for
    // byte.
    quarbell::writeSettingsBlob (processor.getParameters (), plain);
    const auto state = stateOf (processor);

    ASSERT_EQ (state.size (), plain.getSize ());
    EXPECT_EQ (std::memcmp (state.data (), plain.getData (), state.size ()), 0);
}

TEST (ProcessorControllers, LearnedAndInvertedEntriesSurviveTheState)
{
    ProcessorHarness organ;
    auto& map = organ.processor.controllerMap ();
    map.learn (quarbell::ParameterId::reverbMix);
    // Controller 75 on channel 2 is the one learned for reverbMix.
    organ.controller (75, 10, 2);
    organ.render (32);
    map.setInverted (quarbell::ParameterId::reverbMix, true);
    map.setInverted (quarbell::ParameterId::drawbar2, true);
    map.forget (quarbell::ParameterId::volume);

    const auto state = stateOf (organ.processor);
    // Reads the state as text between its first 8 bytes and its final byte.
    const std::string text (state.begin () + 8, state.end () - 1);
    EXPECT_NE (text.find ("reverbAttenuation=\"0.6666666865348816\" expression="), std::string::npos);
    // The map is written at the end of the text; 75 maps to reverbMix, and the tilde marks the
    // inversion.
    EXPECT_TRUE (text.size () > 20 && text.compare (text.size () - 16, 16, "75=~reverbMix\"/>") == 0) << text;

    VelmoranAudioProcessor restored;
    restored.setStateInformation (state.data (), (int) state.size ());
    EXPECT_EQ (restored.controllerMap ().toText (), map.toText ());
    EXPECT_TRUE (restored.controllerMap ().isInverted (75));
    // Controller 14 is drawbar2's, between 12 for drawbar0 and 16 for drawbar4, and its inversion
    // survives too.
    EXPECT_TRUE (restored.controllerMap ().isInverted (14));
    // The forgotten volume leaves controller 7 mapped to nothing.
    EXPECT_EQ (restored.controllerMap ().parameterOf (7), -1);

    // A blob without the attribute brings the standard map back.
    juce::MemoryBlock plain;
    quarbell::writeSettingsBlob (restored.getParameters (), plain);
    restored.setStateInformation (plain.getData (), (int) plain.getSize ());
    EXPECT_TRUE (restored.controllerMap ().isStandard ());
}

TEST (ProcessorControllers, EmptyMapIsSavedAndRead)
{
    VelmoranAudioProcessor processor;
    // An empty map must come back empty, not as the standard map that a blob without a map brings.
    processor.controllerMap ().clear ();
    const auto state = stateOf (processor);

    VelmoranAudioProcessor restored;
    restored.setStateInformation (state.data (), (int) state.size ());
    EXPECT_TRUE (restored.controllerMap ().isEmpty ());
}

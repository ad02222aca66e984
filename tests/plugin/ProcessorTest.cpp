#include "ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
// Counts value changes a parameter reports to its listeners.
struct ChangeCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    void parameterGestureChanged (int, bool) override { }
    std::vector<float> values;
};
} // namespace

TEST (Processor, SilentWithoutKeysAndOverwritesTheInput)
{
    ProcessorHarness organ;
    juce::AudioBuffer<float> buffer (2, 256);

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 256);

    juce::MidiBuffer midi;
    organ.processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
}

// What the organ switches itself reaches the parameter objects and their
// listeners (the editor and the host).
TEST (Processor, SplitLearnAndModulationWheelNotifyTheParameters)
{
    ProcessorHarness organ;
    ChangeCounter learnChanges, speedChanges;
    organ.processor.findParameter ("splitlearn")->addListener (&learnChanges);
    organ.processor.findParameter ("FastLeslie")->addListener (&speedChanges);
    organ.set ("splitlearn", 1.0f);
    learnChanges.values.clear ();

    organ.noteOn (48, 7);
    organ.render (0);
    EXPECT_EQ (organ.processor.getSplitPoint (), 48);
    EXPECT_EQ (organ.get ("splitlearn"), 0.0f);
    EXPECT_EQ (learnChanges.values, std::vector<float> { 0.0f });

    organ.controller (1, 100, 9);
    organ.render (32);
    organ.controller (1, 120, 9);
    organ.render (32);
    EXPECT_EQ (speedChanges.values, std::vector<float> { 1.0f });
    EXPECT_EQ (organ.get ("FastLeslie"), 1.0f);

    organ.processor.findParameter ("splitlearn")->removeListener (&learnChanges);
    organ.processor.findParameter ("FastLeslie")->removeListener (&speedChanges);
}

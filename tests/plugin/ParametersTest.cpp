#include <ExpectedParameters.h>
#include <PluginProcessor.h>

#include <gtest/gtest.h>

using quarbell::test::expectedParameters;

TEST (Parameters, TableMatchesOrderIdsNamesKindsRangesAndDefaults)
{
    VelmoranAudioProcessor processor;
    const auto& params = processor.getParameters ();
    ASSERT_EQ (params.size (), (int) std::size (expectedParameters));

    for (int i = 0; i < params.size (); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);

        EXPECT_EQ (ranged->getParameterID (), expected.id);
        EXPECT_EQ (ranged->getName (100), expected.name);
        EXPECT_EQ (&processor.parameter (i), ranged);

        switch (expected.kind)
        {
            case 'f':
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
                // Continuous: no step, no skew.
                EXPECT_EQ (ranged->getNormalisableRange ().interval, 0.0f);
                EXPECT_EQ (ranged->getNormalisableRange ().skew, 1.0f);
                break;
            case 'b':
                ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr);
                break;
            case 'i':
                ASSERT_NE (dynamic_cast<juce::AudioParameterInt*> (ranged), nullptr);
                break;
            case 'c':
                ASSERT_NE (dynamic_cast<juce::AudioParameterChoice*> (ranged), nullptr);
                break;
        }

        EXPECT_FLOAT_EQ (ranged->getNormalisableRange ().start, expected.minimum);
        EXPECT_FLOAT_EQ (ranged->getNormalisableRange ().end, expected.maximum);
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getValue ()), expected.defaultValue);
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue ()), expected.defaultValue);
    }
}

TEST (Parameters, ContinuousValuesSurviveANormalisedRoundTrip)
{
    VelmoranAudioProcessor processor;

    for (const char* id : { "leslieGain", "keyClickLevel", "drawbar4", "reverbAttenuation" })
    {
        auto* p = processor.findParameter (id);
        p->setValueNotifyingHost (0.3333333f);
        EXPECT_EQ (p->getValue (), 0.3333333f) << id;
    }
}

TEST (Parameters, FixedAnswersToTheHost)
{
    VelmoranAudioProcessor processor;
    EXPECT_EQ (processor.getName (), "Quarbell");
    EXPECT_TRUE (processor.acceptsMidi ());
    EXPECT_FALSE (processor.producesMidi ());
    EXPECT_FALSE (processor.isMidiEffect ());
    EXPECT_TRUE (processor.hasEditor ());
    // The default reverb rings on for about a second and a half.
    EXPECT_GT (processor.getTailLengthSeconds (), 1.0);
    EXPECT_LT (processor.getTailLengthSeconds (), 3.0);
    EXPECT_EQ (processor.getNumPrograms (), 1);
    EXPECT_EQ (processor.getCurrentProgram (), 0);
    // Named: VST3 validators reject a program list entry without a name.
    EXPECT_EQ (processor.getProgramName (0), "Quarbell");
    EXPECT_STREQ (JucePlugin_VersionString, "1.1.1");
    EXPECT_EQ (JucePlugin_VersionCode, 0x10101);

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName (), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName (), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout (), juce::AudioChannelSet::stereo ());
}

TEST (Parameters, OnlyAStereoOutputIsAccepted)
{
    VelmoranAudioProcessor processor;
    using Set = juce::AudioChannelSet;
    juce::AudioProcessor::BusesLayout layout;

    layout.inputBuses = { Set::stereo () };
    layout.outputBuses = { Set::stereo () };
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));

    layout.inputBuses = { Set::disabled () };
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));

    layout.outputBuses = { Set::mono () };
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));

    layout.outputBuses = { Set::create5point1 () };
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));
}

TEST (Parameters, StateRoundTripThroughTheProcessor)
{
    auto sourceOwner = std::make_unique<VelmoranAudioProcessor> (),
         targetOwner = std::make_unique<VelmoranAudioProcessor> ();
    auto& source = *sourceOwner;
    auto& target = *targetOwner;
    source.findParameter ("drawbar4")->setValueNotifyingHost (0.375f);
    source.findParameter ("vcMode")->setValueNotifyingHost (0.6f);
    source.findParameter ("splitkeyboard")->setValueNotifyingHost (1.0f);

    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    target.setStateInformation (blob.getData (), (int) blob.getSize ());

    for (int i = 0; i < quarbell::numParameters; ++i)
        EXPECT_EQ (target.parameter (i).getValue (), source.parameter (i).getValue ()) << i;

    // A refused blob changes nothing.
    const char garbage[] = "VC2!garbage";
    target.setStateInformation (garbage, (int) sizeof (garbage));
    EXPECT_EQ (target.findParameter ("drawbar4")->getValue (), 0.375f);
}

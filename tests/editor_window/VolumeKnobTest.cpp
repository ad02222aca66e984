// The volume knob: a titled knob, turning the
// volume up to +18 dB as one gesture, following automation at the refresh.

#include "EditorWindowSupport.h"

#include <lookAndField.h>

TEST_F (EditorWindowTest, VolumeKnobTurnsTheVolumeAsOneGesture)
{
    openEditor ();
    deliverPendingMessages ();
    host.calls.clear ();
    auto& knob = slider ("volume");

    EXPECT_EQ (knob.getParentComponent (), &editor->getPanel ());
    EXPECT_TRUE (knob.isVisible ());
    EXPECT_TRUE (ControlGeometry::isTitledKnob (knob.getName ()));
    EXPECT_EQ (knob.getComponentID (), "Volume");
    EXPECT_EQ (knob.getMaximum (), 18.0);
    EXPECT_EQ (knob.getValue (), 0.0);
    EXPECT_TRUE (editor->getLocalBounds ().withTrimmedBottom (26).contains (knob.getBounds ()));

    // A drag upward turns it up: the host hears a gesture around the values.
    dragBy (knob, knob.getLocalBounds ().getCentre ().toFloat (), { { 0, -10 }, { 0, -20 }, { 0, -40 } });

    EXPECT_EQ (host.gestures, 2) << "one begin, one end";
    ASSERT_FALSE (host.calls.empty ());
    EXPECT_EQ (host.calls.back ().index, indexOf ("volume"));
    const float turned = parameter ("volume").convertFrom0to1 (parameter ("volume").getValue ());
    EXPECT_GT (turned, 0.0f);
    EXPECT_NEAR (knob.getValue (), turned, 1.0e-4);

    // Automation moves the knob at the next refresh, without writing back.
    host.calls.clear ();
    parameter ("volume").setValue (parameter ("volume").convertTo0to1 (18.0f));
    editor->timerCallback ();
    EXPECT_EQ (knob.getValue (), 18.0);
    EXPECT_TRUE (host.calls.empty ());
}

// The EXPR bar shows the swell pedal: controller 11 moves the expression
// parameter in the processor, and the bar follows at the next refresh.
TEST_F (EditorWindowTest, ExpressionBarFollowsController11)
{
    openEditor ();
    auto& bar = slider ("expression");
    EXPECT_EQ (bar.getSliderStyle (), juce::Slider::LinearBarVertical);
    EXPECT_EQ (bar.getValue (), 1.0);

    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, 32), 0);
    processor.processBlock (buffer, midi);
    deliverPendingMessages ();
    editor->timerCallback ();

    const float expression = parameter ("expression").convertFrom0to1 (parameter ("expression").getValue ());
    EXPECT_NEAR (expression, 32.0f / 127.0f, 0.01f);
    EXPECT_NEAR (bar.getValue (), expression, 1.0e-6);
    processor.releaseResources ();
}

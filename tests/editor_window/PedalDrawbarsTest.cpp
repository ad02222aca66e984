// The two pedal drawbars: drawn and placed as drawbars of their own, clear
// of every other control, and reading and writing their parameters as the
// manuals' drawbars do.

#include "EditorWindowSupport.h"

#include <lookAndField.h>

namespace
{
const char* const pedalIds[] { "pedaldrawbar0", "pedaldrawbar1" };
const char* const pedalNames[] { "Pedal 16'", "Pedal 8'" };
} // namespace

TEST_F (EditorWindowTest, PedalDrawbarsAreBrownDrawbarsClearOfEveryOtherControl)
{
    openEditor ();
    const auto window = editor->getLocalBounds ().withTrimmedBottom (26); // above the preset menu

    for (int k = 0; k < VelmoranAudioProcessorEditor::numPedalDrawbars; ++k)
    {
        SCOPED_TRACE (pedalIds[k]);
        auto& s = editor->getPedalDrawbar (k);

        EXPECT_EQ (s.getParentComponent (), editor.get ());
        EXPECT_TRUE (s.isVisible ());
        EXPECT_EQ (s.getName (), juce::String (pedalIds[k]));
        EXPECT_EQ (s.getComponentID (), juce::String (pedalNames[k]));
        EXPECT_EQ (s.getSliderStyle (), juce::Slider::LinearVertical);
        EXPECT_EQ (s.getMinimum (), 0.0);
        EXPECT_EQ (s.getMaximum (), 8.0);
        EXPECT_EQ (s.getInterval (), 1.0);
        EXPECT_EQ (s.getTextBoxPosition (), juce::Slider::NoTextBox);
        EXPECT_EQ (&s.getLookAndFeel (), &slider ("drawbar0").getLookAndFeel ());
        EXPECT_EQ (ControlGeometry::drawbarColourFor (s.getComponentID ()), ControlGeometry::DrawbarColour::brown);
        EXPECT_TRUE (window.contains (s.getBounds ()));

        for (auto* other : editor->getControls ())
            EXPECT_FALSE (s.getBounds ().intersects (other->getBounds ())) << other->getName ();
    }

    // Side by side at the manuals' drawbar spacing, the 16' on the left.
    EXPECT_EQ (editor->getPedalDrawbar (1).getBounds (), editor->getPedalDrawbar (0).getBounds ().translated (32, 0));
}

TEST_F (EditorWindowTest, PedalDrawbarsSetAndNotifyWholeStepsAndFollowTheRefresh)
{
    auto& sixteen = parameter ("pedaldrawbar0");
    sixteen.setValue (sixteen.convertTo0to1 (5.4f));

    // Opened between steps, it stores the step it shows, as the other drawbars do.
    openEditor ();
    deliverPendingMessages ();
    EXPECT_EQ (sixteen.convertFrom0to1 (sixteen.getValue ()), 5.0f);
    ASSERT_EQ (host.calls.size (), 1u);
    EXPECT_EQ (host.calls[0].index, indexOf ("pedaldrawbar0"));
    host.calls.clear ();

    // A drag of the 8' from 8 to 6 reports each whole step once, to its own parameter.
    auto& s = editor->getPedalDrawbar (1);

    for (double position : { 7.8, 7.3, 6.9, 6.4, 6.0 })
        s.setValue (position, juce::sendNotificationSync);

    ASSERT_EQ (host.calls.size (), 2u);
    EXPECT_EQ (host.calls[0].index, indexOf ("pedaldrawbar1"));
    EXPECT_EQ (host.calls[0].value, 0.875f);
    EXPECT_EQ (host.calls[1].value, 0.75f);
    EXPECT_EQ (host.gestures, 0);
    host.calls.clear ();

    // Automation moves the slider at the next refresh, without writing back.
    sixteen.setValue (sixteen.convertTo0to1 (2.0f));
    EXPECT_EQ (editor->getPedalDrawbar (0).getValue (), 5.0);
    editor->timerCallback ();
    deliverPendingMessages ();
    EXPECT_EQ (editor->getPedalDrawbar (0).getValue (), 2.0);
    EXPECT_TRUE (host.calls.empty ());
}

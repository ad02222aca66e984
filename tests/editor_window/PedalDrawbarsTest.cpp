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

TEST_F (EditorWindowTest, PedalDrawbarsAreFullSizeBrownDrawbarsLyingOneAboveTheOther)
{
    openEditor ();

    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE (pedalIds[k]);
        auto& s = slider (pedalIds[k]);

        EXPECT_TRUE (s.isVisible ());
        EXPECT_EQ (s.getName (), juce::String (pedalIds[k]));
        EXPECT_EQ (s.getComponentID (), juce::String (pedalNames[k]));
        EXPECT_EQ (s.getSliderStyle (), juce::Slider::LinearHorizontal);
        EXPECT_TRUE (ControlGeometry::isLyingDrawbar (s.getComponentID ()));
        EXPECT_EQ (s.getMinimum (), 0.0);
        EXPECT_EQ (s.getMaximum (), 8.0);
        EXPECT_EQ (s.getInterval (), 1.0);
        EXPECT_EQ (ControlGeometry::drawbarColourFor (s.getComponentID ()), ControlGeometry::DrawbarColour::brown);

        // As long as the manuals' drawbars are tall, so drawn at their scale,
        // with the whole digit scale showing when pulled out.
        EXPECT_EQ (s.getWidth (), slider ("drawbar0").getHeight ());
    }

    // The 16' above the 8'.
    EXPECT_EQ (slider ("pedaldrawbar1").getBounds ().getX (), slider ("pedaldrawbar0").getBounds ().getX ());
    EXPECT_GE (slider ("pedaldrawbar1").getY (), slider ("pedaldrawbar0").getBottom ());
}

// Drawn pulled out fully, the lying bar shows its handle at the left end and
// its digits along the shaft; pushed in, only the handle by the slot.
TEST_F (EditorWindowTest, LyingPedalDrawbarShowsHowFarItIsPulledOut)
{
    openEditor ();
    auto& s = slider ("pedaldrawbar0");
    auto inkAlong = [&s] (double value)
    {
        s.setValue (value, juce::dontSendNotification);
        const auto image = s.createComponentSnapshot (s.getLocalBounds (), false, 1.0f);
        int leftmost = image.getWidth ();

        for (int x = 0; x < image.getWidth (); ++x)
            if (image.getPixelAt (x, image.getHeight () / 2).getBrightness () > 0.2f)
                leftmost = std::min (leftmost, x);

        return leftmost;
    };

    const int out = inkAlong (0.0);
    const int in = inkAlong (8.0);
    EXPECT_LT (out, s.getWidth () / 8) << "pulled out, the bar reaches the left end";
    EXPECT_GT (in, s.getWidth () / 2) << "pushed in, only the handle by the slot on the right";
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
    auto& s = slider ("pedaldrawbar1");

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
    EXPECT_EQ (slider ("pedaldrawbar0").getValue (), 5.0);
    editor->timerCallback ();
    deliverPendingMessages ();
    EXPECT_EQ (slider ("pedaldrawbar0").getValue (), 2.0);
    EXPECT_TRUE (host.calls.empty ());
}

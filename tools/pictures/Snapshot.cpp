// Renders every kind of editor control through OtherLookAndFeel, at its
// editor size and over its part of the background picture, into PNG files,
// plus an overview of all controls in their editor places.
//
//   quarbell_snapshot DIR

#include "Parameters.h"
#include <lookAndField.h>

#include <iostream>
#include <memory>

namespace
{
// Where the editor puts each control (component name -> bounds).
juce::Rectangle<int> editorBounds (const juce::String& id, int drawbarIndex)
{
    // Component name to editor bounds for every control that is not a drawbar; the first matching
    // entry wins.
    static const std::pair<const char*, juce::Rectangle<int>> fixed[] = {
        { "leslieHQBass", { 140, 320, 170, 70 } },
        { "keyClickLevel", { 305, 320, 170, 70 } },
        { "leakageLevel", { 470, 320, 170, 70 } },
        { "leslieGain", { 140, 400, 170, 70 } },
        { "upperLowerBalance", { 305, 400, 170, 70 } },
        { "roomSize", { 640, 320, 80, 80 } },
        { "reverbMix", { 640, 400, 80, 80 } },
        { "reverbAttenuation", { 720, 400, 80, 80 } },
        { "leslieOnOff", { 0, 320, 150, 70 } },
        { "FastLeslie", { 0, 400, 150, 70 } },
        { "vcUpOnOff", { 40, 50, 60, 70 } },
        { "vcDownOnOff", { 95, 50, 60, 70 } },
        { "percussion", { 780, 50, 60, 70 } },
        { "percVol", { 840, 50, 60, 70 } },
        { "percSpeed", { 780, 140, 60, 70 } },
        { "percFreq", { 840, 140, 60, 70 } },
        { "splitkeyboard", { 800, 320, 100, 70 } },
        { "splitlearn", { 800, 400, 100, 70 } },
        { "vcMode", { 28, 140, 110, 120 } },
    };

    for (auto& f : fixed)
        if (id == f.first)
            return f.second;

    // Drawbars stand 32 px apart and indices from 9 up get an extra 20 px gap: index 8 is at x 416
    // and index 9 at x 468. Any id missing from the table also lands here.
    const int k = drawbarIndex;
    return { k <= 8 ? 160 + 32 * k : 180 + 32 * k, 25, 40, 180 };
}

std::unique_ptr<juce::Component> makeControl (const quarbell::ParameterInfo& info, double value)
{
    const juce::String id (info.id);

    // Toggles become a ToggleButton whose text is the display name, and any value of 0.5 or more
    // draws it on, so 0.0 shows off and 1.0 shows on.
    if (info.kind == quarbell::ParameterKind::toggle)
    {
        auto button = std::make_unique<juce::ToggleButton> (info.name);
        button->setName (id);
        button->setToggleState (value >= 0.5, juce::dontSendNotification);
        return button;
    }

    // Every other kind becomes a Slider named by the id and given no text box, so the picture
    // shows only the slider.
    auto slider = std::make_unique<juce::Slider> (id);
    slider->setComponentID (info.name);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, true, 300, 20);

    // Integer parameters always get the range 0 to 5 in steps of 1, whatever the table says, so
    // vcMode at 0 and 5 shows both ends.
    if (info.kind == quarbell::ParameterKind::integer)
    {
        slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider->setRange (0.0, 5.0, 1.0);
    }
    else if (id.startsWith ("drawbar") || id.startsWith ("lowdrawbar"))
    {
        slider->setSliderStyle (juce::Slider::LinearVertical);
        slider->setRange (info.minimum, info.maximum, 1.0);
    }
    else if (id == "roomSize" || id == "reverbMix" || id == "reverbAttenuation")
    {
        slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider->setRange (info.minimum, info.maximum);
    }
    else
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setRange (info.minimum, info.maximum);
    }

    // Set after the range so the value is limited to that range and, for drawbars, snapped to a
    // whole step.
    slider->setValue (value, juce::dontSendNotification);
    return slider;
}

const quarbell::ParameterInfo& info (const char* id)
{
    return quarbell::parameterTable[(size_t) quarbell::parameterIndex (id)];
}

int drawbarIndexOf (const juce::String& id)
{
    // "lowdrawbar3" gives 12 and "drawbar4" gives 4, matching the order of the drawbar positions.
    if (id.startsWith ("lowdrawbar"))
        return 9 + id.getTrailingIntValue ();

    return id.getTrailingIntValue ();
}

bool writePng (const juce::Image& img, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so the old picture is removed first.
    file.deleteFile ();
    juce::FileOutputStream out (file);

    if (!out.openedOk () || !juce::PNGImageFormat ().writeImageToStream (img, out))
    {
        std::cerr << "cannot write " << file.getFullPathName () << "\n";
        return false;
    }

    std::cout << file.getFileName () << "\n";
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    // Exit status 2 means wrong usage, 1 means some picture could not be written and 0 means every
    // picture was written.
    if (argc != 2)
    {
        std::cerr << "usage: quarbell_snapshot DIR\n";
        return 2;
    }

    // Starts the JUCE GUI support that components and drawing need, and keeps it alive for the
    // whole run.
    juce::ScopedJuceInitialiser_GUI juce;
    OtherLookAndFeel lookAndFeel;
    // A reference into the look and feel, valid as long as lookAndFeel lives.
    const auto& back = lookAndFeel.gui.backImage;

    // A relative DIR is taken from the working directory, and an absolute one is used as given.
    const juce::File dir = juce::File::getCurrentWorkingDirectory ().getChildFile (argv[1]);
    dir.createDirectory ();
    bool ok = true;

    // One control in its editor size, over the background it covers there.
    auto snapshot = [&] (const char* id, double value, const juce::String& fileName)
    {
        auto control = makeControl (info (id), value);
        const auto bounds = editorBounds (id, drawbarIndexOf (id));
        control->setLookAndFeel (&lookAndFeel);
        // The control is drawn at the image origin, so only its size is kept here.
        control->setBounds (bounds.withZeroOrigin ());

        juce::Image img (juce::Image::ARGB, bounds.getWidth (), bounds.getHeight (), true);
        {
            juce::Graphics g (img);
            g.fillAll (juce::Colour (0xff0e0e0e));
            // Shifting the background by the control's editor position puts the part under the
            // control at the image origin: leslieGain at (140, 400) draws the background at (-140,
            // -400).
            g.drawImageAt (back, -bounds.getX (), -bounds.getY ());
            control->paintEntireComponent (g, false);
        }
        // Detaches the look and feel before the control is destroyed at the end of the lambda.
        control->setLookAndFeel (nullptr);
        // writePng comes first so every picture is still written after an earlier failure.
        ok = writePng (img, dir.getChildFile (fileName + ".png")) && ok;
    };

    for (auto* id : { "drawbar0", "drawbar4", "drawbar2" })
        for (int v : { 0, 4, 8 })
            snapshot (id, v, juce::String (id) + "_" + juce::String (v));

    for (auto* id : { "leslieHQBass", "keyClickLevel", "leakageLevel", "leslieGain", "upperLowerBalance" })
    {
        const auto& p = info (id);
        snapshot (id, p.minimum, juce::String (id) + "_min");
        snapshot (id, p.defaultValue, juce::String (id) + "_default");
        snapshot (id, p.maximum, juce::String (id) + "_max");
    }

    for (auto* id : { "percussion", "percFreq" })
    {
        snapshot (id, 0.0, juce::String (id) + "_off");
        snapshot (id, 1.0, juce::String (id) + "_on");
    }

    for (auto* id : { "leslieOnOff", "splitlearn" })
    {
        snapshot (id, 0.0, juce::String (id) + "_off");
        snapshot (id, 1.0, juce::String (id) + "_on");
    }

    for (auto* id : { "roomSize", "reverbAttenuation" })
    {
        const auto& p = info (id);
        snapshot (id, p.minimum, juce::String (id) + "_min");
        snapshot (id, p.defaultValue, juce::String (id) + "_default");
    }

    snapshot ("vcMode", 0.0, "vcMode_0");
    snapshot ("vcMode", 5.0, "vcMode_5");

    // Every control at its default value in its editor place.
    juce::Image overview (juce::Image::ARGB, 925, 510, true);
    {
        juce::Graphics g (overview);
        g.fillAll (juce::Colour (0xff0e0e0e));
        g.drawImageAt (back, 0, 0);

        // Drawbar slots follow the order in parameterTable, counting every id that contains
        // "drawbar" (the lowdrawbar ones too), not the digits in the id.
        int drawbar = 0;

        for (auto& p : quarbell::parameterTable)
        {
            auto control = makeControl (p, p.defaultValue);
            const bool isDrawbar = juce::String (p.id).contains ("drawbar");
            // Non-drawbars pass 0, which only matters for an id missing from the fixed table.
            const auto bounds = editorBounds (p.id, isDrawbar ? drawbar++ : 0);
            control->setLookAndFeel (&lookAndFeel);
            control->setBounds (bounds);

            // Restores origin and clip after each control so the next one starts from the whole
            // canvas.
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (bounds.getPosition ());
            // Clips painting to the control's own area so nothing spills onto its neighbours.
            g.reduceClipRegion (bounds.withZeroOrigin ());
            control->paintEntireComponent (g, false);
            control->setLookAndFeel (nullptr);
        }
    }
    ok = writePng (overview, dir.getChildFile ("overview.png")) && ok;

    return ok ? 0 : 1;
}

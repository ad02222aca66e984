// What a freshly opened editor holds: its size, one control per parameter with
// the identifying strings the drawing code relies on, every control at its
// place, the preset menu and the painted background.

#include "EditorWindowSupport.h"

#include <ControllerMenu.h>

#include <map>

namespace
{
// Says which widget a row of expectedControls should be: the three slider kinds map to a slider
// style through styleOf, and toggle maps to a ToggleButton.
enum class Kind
{
    vertical,
    horizontal,
    rotary,
    toggle
};

// One row per original parameter in host order, compared index by index against the editor's
// getControls.
struct ExpectedControl
{
    const char* name; // component name: the parameter ID
    Kind kind;
    const char* idOrText; // component ID of a slider, button text of a toggle
    // Bounds in panel coordinates at 100 % zoom.
    int x, y, w, h;
};

// Host order. Drawbars stand 32 pixels apart; the lower set starts 52 pixels
// after the last upper one.
const ExpectedControl expectedControls[] = {
    { "drawbar0", Kind::vertical, "0", 160, 25, 40, 180 },
    { "drawbar1", Kind::vertical, "1", 192, 25, 40, 180 },
    { "drawbar2", Kind::vertical, "2", 224, 25, 40, 180 },
    { "drawbar3", Kind::vertical, "3", 256, 25, 40, 180 },
    { "drawbar4", Kind::vertical, "4", 288, 25, 40, 180 },
    { "drawbar5", Kind::vertical, "5", 320, 25, 40, 180 },
    { "drawbar6", Kind::vertical, "6", 352, 25, 40, 180 },
    { "drawbar7", Kind::vertical, "7", 384, 25, 40, 180 },
    { "drawbar8", Kind::vertical, "8", 416, 25, 40, 180 },
    { "lowdrawbar0", Kind::vertical, "l0", 468, 25, 40, 180 },
    { "lowdrawbar1", Kind::vertical, "l1", 500, 25, 40, 180 },
    { "lowdrawbar2", Kind::vertical, "l2", 532, 25, 40, 180 },
    { "lowdrawbar3", Kind::vertical, "l3", 564, 25, 40, 180 },
    { "lowdrawbar4", Kind::vertical, "l4", 596, 25, 40, 180 },
    { "lowdrawbar5", Kind::vertical, "l5", 628, 25, 40, 180 },
    { "lowdrawbar6", Kind::vertical, "l6", 660, 25, 40, 180 },
    { "lowdrawbar7", Kind::vertical, "l7", 692, 25, 40, 180 },
    { "lowdrawbar8", Kind::vertical, "l8", 724, 25, 40, 180 },
    { "upperLowerBalance", Kind::horizontal, "Upper/Lower Mix", 305, 400, 170, 70 },
    { "leslieHQBass", Kind::horizontal, "Leslie horn/bass Mix", 140, 320, 170, 70 },
    { "leslieGain", Kind::horizontal, "Leslie Gain", 140, 400, 170, 70 },
    { "leslieOnOff", Kind::toggle, "Leslie On/Off", 0, 320, 150, 70 },
    { "keyClickLevel", Kind::horizontal, "Key Click", 305, 320, 170, 70 },
    { "FastLeslie", Kind::toggle, "Slow/Fast", 0, 400, 150, 70 },
    { "percussion", Kind::toggle, "Percussion On/Off", 780, 50, 60, 70 },
    { "percVol", Kind::toggle, "Percussion Soft/Normal", 840, 50, 60, 70 },
    { "percSpeed", Kind::toggle, "Perc Slow/Fast", 780, 140, 60, 70 },
    { "percFreq", Kind::toggle, "Perc Third/Second", 840, 140, 60, 70 },
    { "splitkeyboard", Kind::toggle, "Split Keyboard", 800, 320, 100, 70 },
    { "splitlearn", Kind::toggle, "Split Learn", 800, 400, 100, 70 },
    { "vcUpOnOff", Kind::toggle, "Vib Great On/Off", 40, 50, 60, 70 },
    { "vcDownOnOff", Kind::toggle, "Vib Swell On / Off", 95, 50, 60, 70 },
    { "vcMode", Kind::rotary, "Vibrato and Chorus", 28, 140, 110, 120 },
    { "roomSize", Kind::rotary, "Reverb Size", 640, 320, 80, 80 },
    { "reverbMix", Kind::rotary, "Reverb Mix", 640, 400, 80, 80 },
    { "leakageLevel", Kind::horizontal, "Leakage", 470, 320, 170, 70 },
    { "reverbAttenuation", Kind::rotary, "Reverb Attenuation", 720, 400, 80, 80 },
};

// Toggle shares the final return with rotary, but it never reaches this function because the
// layout test branches off toggles before calling it.
juce::Slider::SliderStyle styleOf (Kind kind)
{
    switch (kind)
    {
        case Kind::vertical:
            return juce::Slider::LinearVertical;
        case Kind::horizontal:
            return juce::Slider::LinearHorizontal;
        case Kind::rotary:
        case Kind::toggle:
            break;
    }

    return juce::Slider::RotaryHorizontalVerticalDrag;
}

// Collects only the parent's direct children, in child order, which is also painting order from
// bottom to top.
template <typename T> std::vector<T*> childrenOfType (juce::Component& parent)
{
    std::vector<T*> found;

    for (auto* child : parent.getChildren ())
        if (auto* t = dynamic_cast<T*> (child))
            found.push_back (t);

    return found;
}

// Opening the editor in SetUp gives each test a fresh window that starts at the zoom it reads at
// start-up.
class EditorLayoutTest : public EditorWindowTest
{
protected:
    void SetUp () override { openEditor (); }
};
} // namespace

TEST_F (EditorLayoutTest, WindowIsFixedAt925By510)
{
    EXPECT_EQ (editor->getWidth (), 925);
    EXPECT_EQ (editor->getHeight (), 510);
    EXPECT_FALSE (editor->isResizable ());
}

TEST_F (EditorLayoutTest, HoldsOneVisibleControlOfEachKindPerParameter)
{
    // The original parameters each have a control at a fixed place.
    ASSERT_EQ (std::size (expectedControls), (size_t) quarbell::numOriginalParameters);

    std::map<int, int> slidersByStyle;

    for (auto* s : childrenOfType<juce::Slider> (editor->getPanel ()))
    {
        EXPECT_TRUE (s->isVisible ()) << s->getName ();
        // Counts sliders keyed by style. From the table: 9 upper and 9 lower drawbars make 18
        // vertical sliders; upperLowerBalance, leslieHQBass, leslieGain, keyClickLevel and
        // leakageLevel make 5 horizontal; vcMode, roomSize, reverbMix and reverbAttenuation make 4
        // rotary.
        ++slidersByStyle[s->getSliderStyle ()];
    }

    EXPECT_EQ (slidersByStyle[juce::Slider::LinearVertical], 18);
    EXPECT_EQ (slidersByStyle[juce::Slider::LinearHorizontal], 5 + 2); // and the lying pedal pair
    EXPECT_EQ (slidersByStyle[juce::Slider::RotaryHorizontalVerticalDrag], 4 + 2); // and volume, mic angle
    EXPECT_EQ (slidersByStyle[juce::Slider::LinearBarVertical], 1); // the expression bar
    // Exactly four styles appear, so no slider of any other style exists.
    EXPECT_EQ (slidersByStyle.size (), 4u);

    // Ten original switches and the cabinet's two rockers.
    const auto buttons = childrenOfType<juce::ToggleButton> (editor->getPanel ());
    // The table holds 10 toggles: leslieOnOff, FastLeslie, four percussion switches, two split
    // switches and two vibrato switches.
    EXPECT_EQ (buttons.size (), 12u);

    for (auto* b : buttons)
        EXPECT_TRUE (b->isVisible ()) << b->getName ();

    const auto boxes = childrenOfType<juce::ComboBox> (editor->getPanel ());
    ASSERT_EQ (boxes.size (), 1u);
    EXPECT_EQ (boxes[0], &editor->getPresetBox ());
    EXPECT_TRUE (boxes[0]->isVisible ());

    // Lies on top of everything else.
    EXPECT_EQ (editor->getPanel ().getChildren ().getLast (), &editor->getPresetBox ());
}

TEST_F (EditorLayoutTest, EachControlCarriesItsParameterAndSitsAtItsPlace)
{
    const auto& controls = editor->getControls ();
    ASSERT_EQ (controls.size (), (int) std::size (expectedControls));

    for (int i = 0; i < controls.size (); ++i)
    {
        const auto& e = expectedControls[i];
        SCOPED_TRACE (e.name);
        // The index into getControls must match the table row, so the editor has to keep its
        // controls in host order.
        auto* c = controls[i];
        ASSERT_NE (c, nullptr);

        EXPECT_EQ (c->getParentComponent (), &editor->getPanel ());
        EXPECT_EQ (c->getName (), juce::String (e.name));
        EXPECT_EQ (c->getBounds (), juce::Rectangle<int> (e.x, e.y, e.w, e.h));

        if (e.kind == Kind::toggle)
        {
            auto* b = dynamic_cast<juce::ToggleButton*> (c);
            ASSERT_NE (b, nullptr);
            EXPECT_EQ (b->getButtonText (), juce::String (e.idOrText));
            // Switches leave the component ID empty; only sliders carry one.
            EXPECT_EQ (b->getComponentID (), juce::String ());
            EXPECT_TRUE (b->getClickingTogglesState ());
        }
        else
        {
            auto* s = dynamic_cast<juce::Slider*> (c);
            ASSERT_NE (s, nullptr);
            EXPECT_EQ (s->getComponentID (), juce::String (e.idOrText));
            EXPECT_EQ (s->getSliderStyle (), styleOf (e.kind));
            EXPECT_EQ (s->getTextBoxPosition (), juce::Slider::NoTextBox);
        }
    }
}

// The cabinet and brake rockers sit in free space: inside the window, above
// the preset strip, overlapping no other control.
TEST_F (EditorLayoutTest, CabinetRockersFitBetweenTheOriginalControls)
{
    // The two rockers are not in the table because they lie beyond the original parameters, so
    // they are found by parameter ID through switchOrNull.
    const struct
    {
        const char* id;
        const char* text;
        juce::Rectangle<int> place;
    } rockers[] { { "rotaryModel", "Cabinet", { 780, 213, 60, 70 } }, { "rotaryStop", "Stop", { 840, 213, 60, 70 } } };

    for (const auto& r : rockers)
    {
        SCOPED_TRACE (r.id);
        auto* b = switchOrNull (r.id);
        ASSERT_NE (b, nullptr);
        EXPECT_EQ (b->getParentComponent (), &editor->getPanel ());
        EXPECT_TRUE (b->isVisible ());
        EXPECT_EQ (b->getName (), juce::String (r.id));
        EXPECT_EQ (b->getButtonText (), juce::String (r.text));
        EXPECT_EQ (b->getBounds (), r.place);
        EXPECT_NE (ControlGeometry::rockerCaptionsFor (r.id), nullptr);
        // The area from y 0 to 484 is everything above the preset strip, which starts at y 484.
        EXPECT_TRUE (juce::Rectangle<int> (0, 0, 925, 484).contains (b->getBounds ()));

        // Clear of every other control; the transparent layer that takes the
        // right-click menus lies over all of them.
        for (auto* other : editor->getPanel ().getChildren ())
            if (other != b && dynamic_cast<ControllerMenuOverlay*> (other) == nullptr)
                EXPECT_FALSE (other->getBounds ().intersects (b->getBounds ())) << other->getName ();
    }

    // micAngle has a control, counted among the rotary sliders, so the cast to a switch fails and
    // null comes back.
    EXPECT_EQ (switchOrNull ("micAngle"), nullptr);
}

TEST_F (EditorLayoutTest, LowerSixteenFootDrawbarExample)
{
    auto& s = slider ("lowdrawbar0");
    EXPECT_EQ (s.getName (), "lowdrawbar0");
    EXPECT_EQ (s.getComponentID (), "l0");
    EXPECT_EQ (s.getBounds (), juce::Rectangle<int> (468, 25, 40, 180));
}

TEST_F (EditorLayoutTest, PercussionHarmonicSwitchExample)
{
    auto& b = button ("percFreq");
    EXPECT_EQ (b.getName (), "percFreq");
    EXPECT_EQ (b.getButtonText (), "Perc Third/Second");
}

TEST_F (EditorLayoutTest, SliderRangesAndSteps)
{
    struct Case
    {
        const char* id;
        double minimum, maximum, interval;
    };

    // An interval of 0 means a continuous slider; the drawbars and vcMode step in whole numbers.
    const Case cases[] = {
        { "drawbar0", 0.0, 8.0, 1.0 },
        { "drawbar8", 0.0, 8.0, 1.0 },
        { "lowdrawbar0", 0.0, 8.0, 1.0 },
        { "lowdrawbar8", 0.0, 8.0, 1.0 },
        { "upperLowerBalance", 0.0, 1.0, 0.0 },
        { "leslieHQBass", 0.0, 1.0, 0.0 },
        { "leslieGain", 0.01, 1.0, 0.0 },
        { "keyClickLevel", 0.0, 5.0, 0.0 },
        { "leakageLevel", 0.0, 1.0, 0.0 },
        { "roomSize", 10.0, 100.0, 0.0 },
        { "reverbMix", 0.0, 1.0, 0.0 },
        { "reverbAttenuation", 0.2, 0.95, 0.0 },
        { "vcMode", 0.0, 5.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& s = slider (c.id);
        // Compared within a tolerance because the parameter ranges are float values read back as
        // double.
        EXPECT_NEAR (s.getMinimum (), c.minimum, 1e-6);
        EXPECT_NEAR (s.getMaximum (), c.maximum, 1e-6);
        EXPECT_EQ (s.getInterval (), c.interval);
    }
}

TEST_F (EditorLayoutTest, ControlsDrawThroughTheOrganLookAndFeelButTheMenuDoesNot)
{
    const auto& controls = editor->getControls ();
    // The first control's look and feel is the reference, and every control must share that same
    // instance, compared by address.
    auto* organLook = dynamic_cast<OtherLookAndFeel*> (&controls[0]->getLookAndFeel ());
    ASSERT_NE (organLook, nullptr);

    for (auto* c : controls)
        EXPECT_EQ (&c->getLookAndFeel (), organLook) << c->getName ();

    EXPECT_EQ (dynamic_cast<OtherLookAndFeel*> (&editor->getPresetBox ().getLookAndFeel ()), nullptr);
}

TEST_F (EditorLayoutTest, PresetMenuListsThePromptThirteenPresetsAndThePresetActions)
{
    auto& box = editor->getPresetBox ();
    EXPECT_EQ (box.getBounds (), juce::Rectangle<int> (0, 484, 925, 25));
    EXPECT_EQ (box.getSelectedId (), 1);
    EXPECT_EQ (box.getText (), "Choose factory preset");

    const char* names[]
        = { "Corvo Jazz", "Lord of rock", "Mabrek Gospel", "Purple Rock", "House Church", "Theater Organ", "Born To B3",
              "America", "5th organ", "Shade of Pale White", "Wendle's sound of coaster", "Dark Solo", "Gentle Balad" };

    std::vector<std::pair<int, juce::String>> entries; // ID 0 marks a separator
    juce::PopupMenu::MenuItemIterator it (*box.getRootMenu ());

    while (it.next ())
    {
        const auto& item = it.getItem ();
        entries.emplace_back (item.isSeparator ? 0 : item.itemID, item.text);
    }

    // With no presets of the player's own, the actions follow a separator.
    ASSERT_EQ (entries.size (), 20u);
    EXPECT_EQ (entries[0], std::make_pair (1, juce::String ("Choose factory preset")));
    EXPECT_EQ (entries[1].first, 0);

    for (int k = 0; k < 13; ++k)
        EXPECT_EQ (entries[(size_t) k + 2], std::make_pair (k + 2, juce::String (names[k])));

    const auto dots = juce::String::fromUTF8 ("\xe2\x80\xa6");
    EXPECT_EQ (entries[15].first, 0);
    EXPECT_EQ (entries[16], std::make_pair (1000, "Save preset" + dots));
    EXPECT_EQ (entries[17], std::make_pair (1001, "Rename" + dots));
    EXPECT_EQ (entries[18], std::make_pair (1002, juce::String ("Delete")));
    EXPECT_EQ (entries[19], std::make_pair (1003, juce::String ("Show folder")));
    // Only Rename and Delete depend on a player's own preset being chosen; Save and Show folder
    // are not checked here.
    EXPECT_FALSE (box.isItemEnabled (1001)) << "no preset of the player's own is chosen";
    EXPECT_FALSE (box.isItemEnabled (1002));
}

TEST_F (EditorLayoutTest, PresetMenuColours)
{
    auto& box = editor->getPresetBox ();
    const juce::uint32 antiqueWhite = 0xfffaebd7;

    EXPECT_EQ (box.findColour (juce::ComboBox::backgroundColourId).getARGB (), 0xff0e0e0eu);
    EXPECT_EQ (box.findColour (juce::ComboBox::outlineColourId).getARGB (), 0xff000000u);

    for (auto id : { juce::ComboBox::textColourId, juce::ComboBox::arrowColourId, juce::ComboBox::buttonColourId,
             juce::ComboBox::focusedOutlineColourId })
        EXPECT_EQ (box.findColour (id).getARGB (), antiqueWhite) << std::hex << id;
}

TEST_F (EditorLayoutTest, PaintsTheBackgroundPictureTheStripBelowAndTheVersion)
{
    const GUI pictures;
    const auto& back = pictures.backImage;
    ASSERT_EQ (back.getWidth (), 925);
    ASSERT_EQ (back.getHeight (), 480);

    // The picture at its own size in the top-left corner over the dark fill.
    juce::Image expected (juce::Image::ARGB, 925, 510, true);
    {
        juce::Graphics g (expected);
        g.fillAll (juce::Colour (0xff0e0e0e));
        g.drawImageAt (back, 0, 0);
    }

    // The panel's own painting, without its children.
    juce::Image painted (juce::Image::ARGB, 925, 510, true);
    {
        juce::Graphics g (painted);
        // Calling paint directly draws the panel alone, without its child controls.
        editor->getPanel ().paint (g);
    }

    const juce::Rectangle<int> versionArea (330, 262, 45, 20);
    const juce::Rectangle<int> pedalWordArea (268, 284, 60, 14); // the pedal drawbars' word
    int strayPixels = 0;
    int textPixels = 0;
    int darkGreyTextPixels = 0;

    for (int y = 0; y < 510; ++y)
        for (int x = 0; x < 925; ++x)
        {
            const auto c = painted.getPixelAt (x, y);

            // Pixels that match the expected picture are ignored; any difference outside the two
            // text boxes counts as stray.
            if (c == expected.getPixelAt (x, y))
                continue;

            if (!versionArea.contains (x, y) && !pedalWordArea.contains (x, y))
            {
                ++strayPixels;
                continue;
            }

            ++textPixels;

            // Each colour channel must lie within 8 of the grey value to count as text in the
            // expected grey.
            if (std::abs (c.getRed () - 0x3c) <= 8 && std::abs (c.getGreen () - 0x3c) <= 8
                && std::abs (c.getBlue () - 0x3c) <= 8)
                ++darkGreyTextPixels;
        }

    // Point (10, 495) lies in the strip below the picture and must keep the dark fill.
    EXPECT_EQ (painted.getPixelAt (10, 495).getARGB (), 0xff0e0e0eu);
    EXPECT_EQ (strayPixels, 0);
    EXPECT_GT (textPixels, 20) << "no version text in its box";
    EXPECT_GT (darkGreyTextPixels, 0) << "version text not in 0x3c3c3c";
}

// At every zoom the window is the 100 % window scaled: every control inside
// it above the preset strip, no two overlapping, each parameter that has a
// control holding exactly one, and the original ones where they were.
TEST_F (EditorLayoutTest, LayoutHoldsAtEveryZoom)
{
    std::vector<juce::Rectangle<int>> atHundred;

    // Records the bounds at 100 %, including the controls added beyond the originals.
    for (auto* c : editor->getAllControls ())
        atHundred.push_back (c->getBounds ());

    for (int zoom : VelmoranAudioProcessorEditor::zoomSteps)
    {
        SCOPED_TRACE (zoom);
        editor->setZoom (zoom);
        EXPECT_EQ (editor->getZoom (), zoom);
        // At 200 % the window is 1850 by 1020; at 125 % its width is 925 × 1.25 = 1156.25, which
        // rounds to 1156.
        EXPECT_EQ (editor->getWidth (), juce::roundToInt (925.0 * zoom / 100.0));
        EXPECT_EQ (editor->getHeight (), juce::roundToInt (510.0 * zoom / 100.0));

        // The panel, scaled, fills the window.
        auto& panel = editor->getPanel ();
        // Maps the panel's own area through its transform into editor coordinates, allowing one
        // pixel for rounding.
        const auto scaled = editor->getLocalArea (&panel, panel.getLocalBounds ());
        EXPECT_NEAR (scaled.getWidth (), editor->getWidth (), 1);
        EXPECT_NEAR (scaled.getHeight (), editor->getHeight (), 1);

        auto controls = editor->getAllControls ();
        std::map<juce::String, int> perParameter;

        for (int i = 0; i < controls.size (); ++i)
        {
            auto* c = controls[i];
            SCOPED_TRACE (c->getName ().toStdString ());
            EXPECT_EQ (c->getParentComponent (), &panel);
            EXPECT_TRUE (c->isVisible ());
            // The children keep their 100 % bounds, so zoom only scales the panel and does not lay
            // the controls out again.
            EXPECT_EQ (c->getBounds (), atHundred[(size_t) i]);
            EXPECT_TRUE (juce::Rectangle<int> (0, 0, 925, 484).contains (c->getBounds ()));
            ++perParameter[c->getName ()];

            // The original controls' places are fixed, and a few of them
            // overlap by design (the drawbars' and faders' boxes are wider
            // than their spacing); a later control overlaps nothing.
            for (int j = std::max (i + 1, quarbell::numOriginalParameters); j < controls.size (); ++j)
                EXPECT_FALSE (c->getBounds ().intersects (controls[j]->getBounds ())) << controls[j]->getName ();

            EXPECT_FALSE (c->getBounds ().intersects (editor->getOptionsButton ().getBounds ()));
        }

        for (const auto& [name, count] : perParameter)
            EXPECT_EQ (count, 1) << name;

        // Every control a player needs: beyond the original ones, these.
        for (auto* id :
            { "pedaldrawbar0", "pedaldrawbar1", "volume", "expression", "micAngle", "rotaryModel", "rotaryStop" })
            EXPECT_EQ (perParameter[id], 1) << id;

        // Every name was counted once, so the total must be the originals plus the seven extra
        // controls listed above.
        EXPECT_EQ ((int) perParameter.size (), quarbell::numOriginalParameters + 7);
    }
}

// The zoom steps by Ctrl + and Ctrl -, stops at the ends, and is remembered
// for the next window; with nothing remembered a window opens at 100 % on a
// desktop of scale 1.
TEST_F (EditorLayoutTest, ZoomFollowsTheKeysAndIsRememberedForTheNextWindow)
{
    EXPECT_EQ (editor->getZoom (), 100);
    // The settings file lives under the fixture's temporary XDG_CONFIG_HOME, so no zoom has been
    // saved at this point.
    EXPECT_FALSE (VelmoranAudioProcessorEditor::zoomSettingsFile ().exists ());

    const juce::KeyPress plus ('=', juce::ModifierKeys::ctrlModifier, '+');
    const juce::KeyPress minus ('-', juce::ModifierKeys::ctrlModifier, '-');
    const juce::KeyPress plainPlus ('=', juce::ModifierKeys (), '+');

    // Without Ctrl the key is not used and the zoom stays the same.
    EXPECT_FALSE (editor->keyPressed (plainPlus));
    EXPECT_EQ (editor->getZoom (), 100);

    const struct
    {
        const juce::KeyPress* key;
        int zoom;
    } steps[] { { &plus, 125 }, { &plus, 150 }, { &plus, 200 }, { &plus, 200 }, { &minus, 150 }, { &minus, 125 },
        { &minus, 100 }, { &minus, 75 }, { &minus, 75 }, { &plus, 100 }, { &plus, 125 } };

    for (const auto& step : steps)
    {
        EXPECT_TRUE (editor->keyPressed (*step.key));
        EXPECT_EQ (editor->getZoom (), step.zoom);
    }

    // The walk ends at 125 %, and 925 × 1.25 = 1156.25 rounds to 1156.
    EXPECT_EQ (editor->getWidth (), 1156);
    EXPECT_TRUE (VelmoranAudioProcessorEditor::zoomSettingsFile ().existsAsFile ());

    // The menu's item sets it too.
    editor->applyOptionsItem (VelmoranAudioProcessorEditor::firstZoomItemId + 4);
    EXPECT_EQ (editor->getZoom (), 200);

    // A new editor reads the zoom saved by the previous one.
    editor.reset ();
    openEditor ();
    EXPECT_EQ (editor->getZoom (), 200);
    EXPECT_EQ (editor->getWidth (), 1850);
    EXPECT_EQ (editor->getHeight (), 1020);

    // A broken settings file opens at the desktop's scale: 1 here, or what
    // GTK or Qt desktops publish.
    VelmoranAudioProcessorEditor::zoomSettingsFile ().replaceWithText ("not settings");
    EXPECT_EQ (VelmoranAudioProcessorEditor::startingZoom (), 100);

    const struct
    {
        const char* variable;
        const char* value;
        int zoom;
    } desktops[] { { "GDK_SCALE", "2", 200 }, { "QT_SCALE_FACTOR", "1.5", 150 }, { "QT_SCALE_FACTOR", "1.3", 125 },
        { "GDK_SCALE", "3", 200 }, { "GDK_SCALE", "nonsense", 100 } };

    for (const auto& d : desktops)
    {
        SCOPED_TRACE (std::string (d.variable) + "=" + d.value);
        setenv (d.variable, d.value, 1);
        EXPECT_EQ (VelmoranAudioProcessorEditor::startingZoom (), d.zoom);
        // Each variable is unset again so it does not reach the next case or later tests.
        unsetenv (d.variable);
    }
}

namespace
{
// Energy of the brightness steps between neighbouring pixels: a sharp edge
// is one big step, a blurred one the same rise spread over smaller steps.
double detail (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;

    // Compares horizontal neighbours only, and x stops one short of the right edge so that x + 1
    // stays inside the area. An edge rising by 1 in one step adds 1, while the same rise over two
    // steps of 0.5 adds only 0.5.
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight () - 1; ++x)
        {
            const double step = image.getPixelAt (x + 1, y).getBrightness () - image.getPixelAt (x, y).getBrightness ();
            sum += step * step;
        }

    return sum;
}
} // namespace

// At 200 % the pictures are drawn from their twice-size versions: the name
// plate, a drawbar's digits and a rocker show clearly more fine detail than
// the 100 % window scaled up.
TEST_F (EditorLayoutTest, TwoHundredPercentIsSharperThanTheWindowScaledUp)
{
    const auto small = editor->createComponentSnapshot (editor->getLocalBounds (), true, 1.0f);
    // The 100 % snapshot is resampled up to the 200 % size as the comparison baseline.
    const auto blown = small.rescaled (1850, 1020, juce::Graphics::highResamplingQuality);
    editor->setZoom (200);
    const auto sharp = editor->createComponentSnapshot (editor->getLocalBounds (), true, 1.0f);
    ASSERT_EQ (sharp.getWidth (), 1850);

    const struct
    {
        const char* what;
        juce::Rectangle<int> area; // at 100 %
    } areas[] { { "name plate", { 332, 229, 250, 30 } }, { "upper 16' drawbar", { 160, 25, 40, 180 } },
        { "percussion rocker", { 780, 50, 60, 70 } }, { "fader cap", { 140, 320, 170, 70 } } };

    for (const auto& a : areas)
    {
        // Multiplying scales both position and size, so the name plate at (332, 229, 250, 30)
        // becomes (664, 458, 500, 60).
        const auto area = a.area * 2;
        // The sharp image must hold more than 1.3 times the baseline's detail in each area.
        EXPECT_GT (detail (sharp, area), 1.3 * detail (blown, area)) << a.what;
    }
}

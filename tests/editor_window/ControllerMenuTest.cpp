// The controls' MIDI controller menu: its items follow the map, each item
// does what it says, and the right-click catcher takes only popup clicks.

#include "EditorWindowSupport.h"

#include <midi/ControllerMapFile.h>

namespace
{
// A copy of one popup item's ID, text and flags, held by value so it outlives the temporary menu
// that makeMenu returns.
struct Item
{
    int id;
    juce::String text;
    bool enabled, ticked;
};

// Walks only the menu's top level, because the iterator is built without searching submenus, and
// drops separators. A submenu's own header line is still kept as an item, but the entries inside
// it are not; allItemsOf is the helper that reaches those.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
    {
        const auto& item = it.getItem ();

        if (!item.isSeparator)
            items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
    }

    return items;
}

// Finds the first item whose text matches exactly, or returns null. The pointer points into the
// vector, so it is valid only while that vector lives unchanged. A temporary passed in, as in find
// (itemsOf (...), ...)->ticked, lasts to the end of the whole expression, which is long enough.
const Item* find (const std::vector<Item>& items, const juce::String& text)
{
    for (const auto& item : items)
        if (item.text == text)
            return &item;

    return nullptr;
}

using namespace quarbell::controllermenu;

// Menu items that ask for more end in an ellipsis.
const juce::String dots = juce::String::fromUTF8 ("\xe2\x80\xa6");
} // namespace

TEST_F (EditorWindowTest, ControllerMenuLearnsForgetsAndInverts)
{
    auto& map = processor.controllerMap ();
    const int drawbar = indexOf ("drawbar3");

    // With the default map, drawbar3 answers to controller 15, so the menu names that controller
    // and ticks the default map.
    auto items = itemsOf (makeMenu (map, drawbar));
    ASSERT_NE (find (items, "MIDI controller 15"), nullptr);
    ASSERT_NE (find (items, "Learn MIDI controller"), nullptr);
    ASSERT_NE (find (items, "Forget MIDI controller"), nullptr);
    ASSERT_NE (find (items, "Invert"), nullptr);
    EXPECT_TRUE (find (items, "Default controller map")->ticked);
    EXPECT_FALSE (find (items, "Invert")->ticked);

    // Inverting acts on the controller the drawbar is mapped to, so the map now reports controller
    // 15 as inverted and the item shows a tick.
    apply (map, drawbar, invertItem);
    EXPECT_TRUE (map.isInverted (15));
    EXPECT_TRUE (find (itemsOf (makeMenu (map, drawbar)), "Invert")->ticked);

    // Learning only arms the control: the item is ticked until a controller message arrives
    // through the processor.
    apply (map, drawbar, learnItem);
    EXPECT_TRUE (find (itemsOf (makeMenu (map, drawbar)), "Learn MIDI controller")->ticked);

    // The next controller through the processor becomes the drawbar's.
    juce::MidiBuffer midi;
    // Controller 80 at its top value 127 on channel 6, at sample offset 0 of the block.
    midi.addEvent (juce::MidiMessage::controllerEvent (6, 80, 127), 0);
    juce::AudioBuffer<float> buffer (2, 32);
    // The processor is prepared before processBlock, with a block size of 32 that matches the
    // buffer's 32 samples.
    processor.prepareToPlay (48000.0, 32);
    processor.processBlock (buffer, midi);
    // The learnt controller replaces controller 15 as drawbar3's controller.
    EXPECT_EQ (map.controllerOf (quarbell::ParameterId::drawbar3), 80);
    EXPECT_EQ (parameter ("drawbar3").convertFrom0to1 (parameter ("drawbar3").getValue ()), 0.0f);

    // After forgetting, the items that act on a controller stay in the menu but are disabled, and
    // the first line reads "No MIDI controller".
    apply (map, drawbar, forgetItem);
    items = itemsOf (makeMenu (map, drawbar));
    EXPECT_NE (find (items, "No MIDI controller"), nullptr);
    EXPECT_FALSE (find (items, "Forget MIDI controller")->enabled);
    EXPECT_FALSE (find (items, "Invert")->enabled);

    // The empty-map and standard-map items change the whole map, not just this drawbar's entry.
    apply (map, drawbar, emptyMapItem);
    EXPECT_TRUE (map.isEmpty ());
    EXPECT_TRUE (find (itemsOf (makeMenu (map, drawbar)), "No controllers")->ticked);
    apply (map, drawbar, standardMapItem);
    EXPECT_TRUE (map.isStandard ());

    // ID 0 is what a JUCE popup menu returns when it is closed without a choice.
    apply (map, drawbar, 0);
    EXPECT_TRUE (map.isStandard ()) << "a dismissed menu changes nothing";
}

TEST_F (EditorWindowTest, RightClickCatcherLiesOverTheControlsAndTakesOnlyPopupClicks)
{
    openEditor ();
    ControllerMenuOverlay* overlay = nullptr;

    // Looks through the panel's direct children; if more than one overlay were present, the last
    // one found would be used.
    for (auto* child : editor->getPanel ().getChildren ())
        if (auto* o = dynamic_cast<ControllerMenuOverlay*> (child))
            overlay = o;

    ASSERT_NE (overlay, nullptr);
    // A higher child index is painted above a lower one, so every control's index must be below
    // the overlay's.
    const int overlayOrder = editor->getPanel ().getIndexOfChildComponent (overlay);

    for (auto* control : editor->getControls ())
    {
        EXPECT_LT (editor->getPanel ().getIndexOfChildComponent (control), overlayOrder);
        EXPECT_TRUE (overlay->getBounds ().contains (control->getBounds ()));
    }

    // The overlay must leave the preset box uncovered so the box still gets its own clicks.
    EXPECT_FALSE (overlay->getBounds ().intersects (editor->getPresetBox ().getBounds ()));

    // currentModifiers is global state, so it is saved here and restored at the end to keep later
    // tests unaffected.
    const auto saved = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // A left click passes through to the control underneath, a right click is taken by the
    // overlay, and no button at all (hover) passes through.
    EXPECT_FALSE (overlay->hitTest (200, 100));
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (overlay->hitTest (200, 100));
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys ();
    EXPECT_FALSE (overlay->hitTest (200, 100));
    juce::ModifierKeys::currentModifiers = saved;
}

namespace
{
// Searches submenus recursively and keeps only leaf entries, dropping both separators and submenu
// headers. Because find returns the first match, the text of each leaf has to be unique within the
// whole tree.
std::vector<Item> allItemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next ();)
    {
        const auto& item = it.getItem ();

        if (!item.isSeparator && item.subMenu == nullptr)
            items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
    }

    return items;
}
} // namespace

TEST_F (EditorWindowTest, ControllerMenuSetsModeChannelAndRange)
{
    auto& map = processor.controllerMap ();
    // lowdrawbar2 uses controller 23 in the default map, as the item text checked below shows.
    const int drawbar = indexOf ("lowdrawbar2");
    const auto id = quarbell::ParameterId::lowdrawbar2;

    auto items = allItemsOf (makeMenu (map, drawbar));
    // The defaults are absolute mode and any channel, and "Full range" is disabled because no
    // range has been set yet.
    EXPECT_TRUE (find (items, "Absolute")->ticked);
    EXPECT_TRUE (find (items, "Any channel")->ticked);
    EXPECT_FALSE (find (items, "Full range")->enabled);
    ASSERT_NE (find (items, "Range" + dots), nullptr);

    // Mode item IDs are firstModeItem plus the mode enum's integer value, and channel item IDs are
    // firstChannelItem plus the channel number, so +2 selects channel 2.
    apply (map, drawbar, firstModeItem + static_cast<int> (quarbell::ControllerMode::relativeTwos));
    apply (map, drawbar, firstChannelItem + 2);
    EXPECT_EQ (map.entryOf (id).mode, quarbell::ControllerMode::relativeTwos);
    EXPECT_EQ (map.entryOf (id).channel, 2);

    items = allItemsOf (makeMenu (map, drawbar));
    EXPECT_TRUE (find (items, "Relative (two's complement)")->ticked);
    EXPECT_TRUE (find (items, "Channel 2")->ticked);
    EXPECT_NE (find (itemsOf (makeMenu (map, drawbar)), "MIDI controller 23, channel 2"), nullptr);

    // The range dialog's values: good ones are taken, bad ones leave the map.
    EXPECT_EQ (applyRange (map, drawbar, "6", " 2.5 "), "");
    EXPECT_TRUE (map.entryOf (id).hasRange);
    EXPECT_EQ (map.entryOf (id).to, 2.5f);
    EXPECT_NE (find (itemsOf (makeMenu (map, drawbar)), "Range 6 to 2.5" + dots), nullptr);

    // These pairs include non-numbers ("x", "1e"), an empty value, and 9 and -1, which lie outside
    // the 0 to 8 span that the drawbar sliders have.
    for (const auto& [from, to] : std::vector<std::pair<juce::String, juce::String>> {
             { "0", "9" }, { "x", "2" }, { "", "1" }, { "1e", "2" }, { "-1", "4" } })
    {
        EXPECT_NE (applyRange (map, drawbar, from, to), "") << from << ".." << to;
        // After each refusal, the range already set, starting at 6, is still in place.
        EXPECT_EQ (map.entryOf (id).from, 6.0f);
    }

    apply (map, drawbar, fullRangeItem);
    EXPECT_FALSE (map.entryOf (id).hasRange);

    // A control without a controller offers none of them.
    apply (map, drawbar, forgetItem);
    items = allItemsOf (makeMenu (map, drawbar));
    EXPECT_FALSE (find (items, "Range" + dots)->enabled);
    EXPECT_FALSE (find (items, "Toggle button")->enabled);
    EXPECT_FALSE (find (items, "Channel 5")->enabled);
    EXPECT_NE (applyRange (map, drawbar, "1", "2"), "");
}

TEST_F (EditorWindowTest, OptionsMenuLoadsProfilesAndMovesMapFiles)
{
    namespace options = quarbell::optionsmenu;
    auto& map = processor.controllerMap ();

    openEditor ();
    // The options button lies inside the window and clear of every control.
    const auto button = editor->getOptionsButton ().getBounds ();
    EXPECT_TRUE (editor->getLocalBounds ().contains (button));

    for (auto* control : editor->getControls ())
        EXPECT_FALSE (control->getBounds ().intersects (button));

    auto items = allItemsOf (options::makeMenu (map, 1));
    EXPECT_TRUE (find (items, "Momentary")->ticked);
    EXPECT_FALSE (find (items, "Toggle")->ticked);
    // sustainPedalModeOf turns an item ID back into a mode number and returns -1 for IDs such as
    // import that are no mode item.
    EXPECT_EQ (options::sustainPedalModeOf (find (items, "Off")->id), 2);
    EXPECT_EQ (options::sustainPedalModeOf (options::importMapItem), -1);
    ASSERT_NE (find (items, "Import controller map" + dots), nullptr);
    ASSERT_NE (find (items, "Export controller map" + dots), nullptr);
    EXPECT_TRUE (find (items, "Default controller map")->ticked);

    // Each profile is listed by its device and, chosen, becomes the map.
    for (int i = 0; i < quarbell::numControllerProfiles (); ++i)
    {
        const auto& profile = quarbell::controllerProfile (i);
        ASSERT_NE (find (items, profile.name), nullptr);
        // Choosing a profile must give the same map as parsing the profile's own text with the
        // file reader, and the rebuilt menu then ticks that profile.
        options::apply (map, options::firstProfileItem + i);
        quarbell::ControllerMap expected;
        ASSERT_TRUE (quarbell::readControllerMapFile (profile.text, expected).ok);
        EXPECT_TRUE (map == expected) << profile.name;
        EXPECT_TRUE (find (allItemsOf (options::makeMenu (map, 0)), profile.name)->ticked);
    }

    // Export and import give the same map back; a bad file changes nothing.
    const auto folder = juce::File::createTempFile ("maps");
    ASSERT_TRUE (folder.createDirectory ());
    const auto file = folder.getChildFile ("mine.quarbellmap");
    map.setChannel (quarbell::ParameterId::drawbar0, 4);
    map.setMode (quarbell::ParameterId::drawbar1, quarbell::ControllerMode::relativeSign);
    EXPECT_EQ (options::exportMap (map, file), "");
    // The export starts with a heading built from the file's name without its extension.
    EXPECT_TRUE (file.loadFileAsString ().startsWith ("# mine\n"));

    quarbell::ControllerMap read;
    // The map is cleared first so that an equal result can only have come from the file.
    read.clear ();
    EXPECT_EQ (options::importMap (read, file), "");
    EXPECT_TRUE (read == map);

    const auto bad = folder.getChildFile ("bad.quarbellmap");
    // Controller 12 is given twice, so the second line is reported along with the file name, and
    // the map keeps what it held before.
    bad.replaceWithText ("12 drawbar0\n12 drawbar1\n");
    const auto problem = options::importMap (read, bad);
    EXPECT_TRUE (problem.contains ("bad.quarbellmap: line 2:")) << problem;
    EXPECT_TRUE (read == map);

    options::apply (map, options::emptyMapItem);
    EXPECT_TRUE (map.isEmpty ());
    options::apply (map, options::standardMapItem);
    EXPECT_TRUE (map.isStandard ());
    // Cleanup runs only when no ASSERT above has ended the test early.
    folder.deleteRecursively ();
}

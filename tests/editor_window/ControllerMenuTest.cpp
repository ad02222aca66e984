// The controls' MIDI controller menu: its items follow the map, each item
// does what it says, and the right-click catcher takes only popup clicks.

#include "EditorWindowSupport.h"

namespace
{
struct Item
{
    int id;
    juce::String text;
    bool enabled, ticked;
};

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

const Item* find (const std::vector<Item>& items, const juce::String& text)
{
    for (const auto& item : items)
        if (item.text == text)
            return &item;

    return nullptr;
}

using namespace quarbell::controllermenu;
} // namespace

TEST_F (EditorWindowTest, ControllerMenuLearnsForgetsAndInverts)
{
    auto& map = processor.controllerMap ();
    const int drawbar = indexOf ("drawbar3");

    auto items = itemsOf (makeMenu (map, drawbar));
    ASSERT_NE (find (items, "MIDI controller 15"), nullptr);
    ASSERT_NE (find (items, "Learn MIDI controller"), nullptr);
    ASSERT_NE (find (items, "Forget MIDI controller"), nullptr);
    ASSERT_NE (find (items, "Invert"), nullptr);
    EXPECT_TRUE (find (items, "Default controller map")->ticked);
    EXPECT_FALSE (find (items, "Invert")->ticked);

    apply (map, drawbar, invertItem);
    EXPECT_TRUE (map.isInverted (15));
    EXPECT_TRUE (find (itemsOf (makeMenu (map, drawbar)), "Invert")->ticked);

    apply (map, drawbar, learnItem);
    EXPECT_TRUE (find (itemsOf (makeMenu (map, drawbar)), "Learn MIDI controller")->ticked);

    // The next controller through the processor becomes the drawbar's.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (6, 80, 127), 0);
    juce::AudioBuffer<float> buffer (2, 32);
    processor.prepareToPlay (48000.0, 32);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (map.controllerOf (quarbell::ParameterId::drawbar3), 80);
    EXPECT_EQ (parameter ("drawbar3").convertFrom0to1 (parameter ("drawbar3").getValue ()), 0.0f);

    apply (map, drawbar, forgetItem);
    items = itemsOf (makeMenu (map, drawbar));
    EXPECT_NE (find (items, "No MIDI controller"), nullptr);
    EXPECT_FALSE (find (items, "Forget MIDI controller")->enabled);
    EXPECT_FALSE (find (items, "Invert")->enabled);

    apply (map, drawbar, emptyMapItem);
    EXPECT_TRUE (map.isEmpty ());
    EXPECT_TRUE (find (itemsOf (makeMenu (map, drawbar)), "No controllers")->ticked);
    apply (map, drawbar, standardMapItem);
    EXPECT_TRUE (map.isStandard ());

    apply (map, drawbar, 0);
    EXPECT_TRUE (map.isStandard ()) << "a dismissed menu changes nothing";
}

TEST_F (EditorWindowTest, RightClickCatcherLiesOverTheControlsAndTakesOnlyPopupClicks)
{
    openEditor ();
    ControllerMenuOverlay* overlay = nullptr;

    for (auto* child : editor->getChildren ())
        if (auto* o = dynamic_cast<ControllerMenuOverlay*> (child))
            overlay = o;

    ASSERT_NE (overlay, nullptr);
    const int overlayOrder = editor->getIndexOfChildComponent (overlay);

    for (auto* control : editor->getControls ())
    {
        EXPECT_LT (editor->getIndexOfChildComponent (control), overlayOrder);
        EXPECT_TRUE (overlay->getBounds ().contains (control->getBounds ()));
    }

    EXPECT_FALSE (overlay->getBounds ().intersects (editor->getPresetBox ().getBounds ()));

    const auto saved = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    EXPECT_FALSE (overlay->hitTest (200, 100));
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (overlay->hitTest (200, 100));
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys ();
    EXPECT_FALSE (overlay->hitTest (200, 100));
    juce::ModifierKeys::currentModifiers = saved;
}

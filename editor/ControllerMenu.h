#pragma once

#include <midi/ControllerMap.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The right-click menu of a control: learn, forget or invert its MIDI
// controller, and choose the whole map.
namespace quarbell::controllermenu
{

enum ItemId
{
    learnItem = 1,
    forgetItem,
    invertItem,
    standardMapItem,
    emptyMapItem
};

// "Learn MIDI controller" ticks while the parameter waits for its controller.
juce::PopupMenu makeMenu (const ControllerMap& map, int parameterIndex);

// Carries out a chosen item; 0 (menu dismissed) does nothing.
void apply (ControllerMap& map, int parameterIndex, int itemId);

} // namespace quarbell::controllermenu

// Lies over the controls and takes only the popup-menu clicks (the right
// button, or ctrl-click), so those neither move a drawbar nor toggle a
// switch; every other event falls through to the control beneath.
class ControllerMenuOverlay : public juce::Component
{
public:
    ControllerMenuOverlay ();

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& event) override;

    // Told where (in the overlay's coordinates) the menu was asked for.
    std::function<void (juce::Point<int>)> onMenuRequest;
};

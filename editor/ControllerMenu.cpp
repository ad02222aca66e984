#include "ControllerMenu.h"

namespace quarbell::controllermenu
{

juce::PopupMenu makeMenu (const ControllerMap& map, int parameterIndex)
{
    const auto id = static_cast<ParameterId> (parameterIndex);
    const int controller = map.controllerOf (id);
    const bool assigned = controller >= 0;

    juce::PopupMenu menu;
    menu.addSectionHeader (
        assigned ? "MIDI controller " + juce::String (controller) : juce::String ("No MIDI controller"));
    menu.addItem (learnItem, "Learn MIDI controller", true, map.learningParameter () == parameterIndex);
    menu.addItem (forgetItem, "Forget MIDI controller", assigned);
    menu.addItem (invertItem, "Invert", assigned, assigned && map.isInverted (controller));
    menu.addSeparator ();
    menu.addItem (standardMapItem, "Default controller map", true, map.isStandard ());
    menu.addItem (emptyMapItem, "No controllers", true, map.isEmpty ());
    return menu;
}

void apply (ControllerMap& map, int parameterIndex, int itemId)
{
    if (parameterIndex < 0 || parameterIndex >= numParameters)
        return;

    const auto id = static_cast<ParameterId> (parameterIndex);

    switch (itemId)
    {
        case learnItem:
            map.learn (id);
            break;
        case forgetItem:
            map.forget (id);
            break;
        case invertItem:
            map.setInverted (id, !map.isInverted (map.controllerOf (id)));
            break;
        case standardMapItem:
            map.setStandard ();
            break;
        case emptyMapItem:
            map.clear ();
            break;
        default:
            break;
    }
}

} // namespace quarbell::controllermenu

ControllerMenuOverlay::ControllerMenuOverlay ()
{
    setInterceptsMouseClicks (true, false);
}

bool ControllerMenuOverlay::hitTest (int, int)
{
    // The peer sets the pressed button before it looks for the component under it.
    return juce::ModifierKeys::currentModifiers.isPopupMenu ();
}

void ControllerMenuOverlay::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu () && onMenuRequest)
        onMenuRequest (event.getPosition ());
}

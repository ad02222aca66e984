/*
 * Builds the organ's editor: one slider or toggle button for each control-table entry, bound to
 * its ranged parameter and placed on a panel that is scaled as a whole to zoom. User edits reach
 * parameters through the listener callbacks, with notification. A timer copies parameter values
 * back into the controls without notification, so the two directions never feed each other. An
 * overlay opens per-control controller menus. An options button gives Standalone settings, organ
 * options and zoom steps. A preset box lists factory presets and user presets from a folder. Zoom
 * is saved in a settings file and multiplied by the host's scale.
 */
#include "PluginEditor.h"

#include "PluginProcessor.h"
#include "Settings.h"
#include <UserPresets.h>
#include <presets/FactoryPresets.h>

#if JucePlugin_Build_Standalone
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#endif

#include <cmath>
#include <cstdlib>

using quarbell::editor::ControlKind;
using quarbell::editor::ControlPlace;

namespace
{
// On the wood strip along the top, clear of every control.
const juce::Rectangle<int> optionsButtonBounds { 833, 6, 84, 20 };
// The pedal drawbars' word, under their slots.
const juce::Rectangle<int> pedalLabelBounds { 268, 284, 60, 14 };

// A parameter's current value in its own range.
double plainValue (const juce::RangedAudioParameter& parameter)
{
    // Maps the normalised value back into the parameter's own range. For example, a 0 to 8 range
    // at a normalised 0.5 gives 4.
    return parameter.convertFrom0to1 (parameter.getValue ());
}

bool isOn (const juce::RangedAudioParameter& parameter)
{
    // Compares in plain units. A 0/1 switch is on at 1, and a choice with values 0 to 2 counts as
    // on at 1 or 2.
    return plainValue (parameter) >= 0.5;
}

// Parameters that take whole numbers only: their controls show and store
// whole steps.
bool isWholeNumbered (quarbell::ParameterId id)
{
    // Both the slider interval in makeSlider and the rounding in sliderValueChanged follow this
    // test.
    const auto kind = quarbell::parameterInfo (id).kind;
    return kind == quarbell::ParameterKind::integer || kind == quarbell::ParameterKind::choice;
}

// Sets a slider's starting value with an asynchronous change report. A slider
// reports only a change from the value it holds, and a new one holds 0: a
// drawbar opened at 0.3 would show 0 and never store that step. Moving it off
// its shown value first makes every slider report once; sliderValueChanged
// then writes only where the shown step differs from the parameter.
void setStartingValue (juce::Slider& slider, double value)
{
    // The first call snaps the value to the slider's interval, which gives the shown step.
    slider.setValue (value, juce::dontSendNotification);
    const double shown = slider.getValue ();
    // Jumping to the far end guarantees the last call is a real change. If the shown value is
    // already the maximum, the jump goes to the minimum instead. For example, 8 on a 0 to 8
    // drawbar goes to 0 and then back to 8.
    slider.setValue (
        shown == slider.getMaximum () ? slider.getMinimum () : slider.getMaximum (), juce::dontSendNotification);
    slider.setValue (value, juce::sendNotificationAsync);
}

// Set-and-notify: the host hears of every edit the user makes.
void setAndNotify (juce::RangedAudioParameter& parameter, float plain)
{
    // The listeners are given the same normalised value that was just stored.
    const float normalised = parameter.convertTo0to1 (plain);
    parameter.setValue (normalised);
    parameter.sendValueChangedMessageToListeners (normalised);
}

// A switch's click as one gesture, so hosts in touch or latch mode record it.
void clickAndNotify (juce::RangedAudioParameter& parameter, float plain)
{
    // An edit wrapped in begin and end with nothing between them, so it is one gesture.
    parameter.beginChangeGesture ();
    setAndNotify (parameter, plain);
    parameter.endChangeGesture ();
}

juce::Slider::SliderStyle styleOf (ControlKind kind)
{
    // Rockers are turned into toggle buttons in addControl and never reach this function there.
    // Knobs and selectors get the rotary style.
    switch (kind)
    {
        case ControlKind::drawbar:
            return juce::Slider::LinearVertical;
        case ControlKind::lyingDrawbar:
        case ControlKind::fader:
            return juce::Slider::LinearHorizontal;
        case ControlKind::expressionBar:
            return juce::Slider::LinearBarVertical;
        case ControlKind::knob:
        case ControlKind::selector:
        case ControlKind::rocker:
            break;
    }

    return juce::Slider::RotaryHorizontalVerticalDrag;
}

std::unique_ptr<juce::Component> makeSlider (const ControlPlace& place, juce::RangedAudioParameter& parameter)
{
    // The slider's name is the parameter ID and its component ID is the parameter's display name.
    auto slider = std::make_unique<juce::Slider> (parameter.getParameterID ());
    slider->setComponentID (parameter.getName (1024));
    slider->setSliderStyle (styleOf (place.kind));
    const auto range = parameter.getNormalisableRange ();

    // The selector's range ignores the parameter's range. sliderValueChanged writes the slider
    // value as a plain value, so position 0 to 5 is the stored value.
    if (place.kind == ControlKind::selector)
        slider->setRange (0.0, 5.0, 1.0); // the six positions drawn in the background
    else if (place.kind == ControlKind::drawbar || place.kind == ControlKind::lyingDrawbar)
        slider->setRange (range.start, range.end, 1.0); // drawbars click into whole steps
    else
        slider->setRange (range.start, range.end, isWholeNumbered (place.id) ? 1.0 : 0.0);

    // No text box is shown. The later knobs show their value only through the popup that
    // addControl enables.
    slider->setTextBoxStyle (juce::Slider::NoTextBox, true, 300, 20);

    // The later knobs and the expression bar go back to their default on a
    // double-click.
    if (quarbell::indexOf (place.id) >= quarbell::numOriginalParameters && place.kind != ControlKind::lyingDrawbar)
    {
        // A double-click sets the slider to the default with notification, so the default reaches
        // the parameter through sliderValueChanged.
        slider->setDoubleClickReturnValue (true, quarbell::parameterInfo (place.id).defaultValue);
        // This sets the precision of the popup value.
        slider->setNumDecimalPlacesToDisplay (place.id == quarbell::ParameterId::expression ? 2 : 1);

        if (place.id == quarbell::ParameterId::volume)
            slider->setTextValueSuffix (" dB");
        else if (place.id == quarbell::ParameterId::micAngle)
            slider->setTextValueSuffix (juce::String::fromUTF8 ("\xc2\xb0"));
    }

    // Asynchronous, so that a drawbar opened between steps stores its step
    // through sliderValueChanged once the window is up. The later knobs and
    // the bar have no steps to store: they only show the value.
    if (quarbell::indexOf (place.id) < quarbell::numOriginalParameters || place.kind == ControlKind::lyingDrawbar)
        setStartingValue (*slider, plainValue (parameter));
    else
        slider->setValue (plainValue (parameter), juce::dontSendNotification);

    // A drag or turn of the mouse as one gesture around its values.
    slider->onDragStart = [&parameter] { parameter.beginChangeGesture (); };
    // Each drag is bracketed as one gesture. The values in between go through sliderValueChanged.
    slider->onDragEnd = [&parameter] { parameter.endChangeGesture (); };
    // The caller takes ownership. addControl keeps the slider in controlList for the editor's
    // lifetime.
    return slider;
}

std::unique_ptr<juce::Component> makeSwitch (juce::RangedAudioParameter& parameter)
{
    auto button = std::make_unique<juce::ToggleButton> ();
    // The state flips before buttonClicked runs, so buttonClicked reads the new state.
    button->setClickingTogglesState (true);
    button->setName (parameter.getParameterID ());
    // The starting state is set without notification, so opening the editor writes nothing.
    button->setToggleState (isOn (parameter), juce::dontSendNotification);
    button->setButtonText (parameter.getName (1024));
    return button;
}

juce::PropertiesFile::Options zoomSettingsOptions ()
{
    // The file is passed directly wherever these options are used, so the application name and
    // suffix do not choose its path. Only the XML format matters there.
    juce::PropertiesFile::Options options;
    options.applicationName = "Quarbell";
    options.filenameSuffix = ".settings";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

int nearestZoomStep (double scale)
{
    // Starts from 100 and replaces it only with a strictly nearer step, so ties keep the earlier
    // candidate. For example, with steps of 100 and 125, a scale of 1.2 gives 125, because it is 5
    // away compared with 20.
    int best = 100;

    for (int step : VelmoranAudioProcessorEditor::zoomSteps)
        if (std::abs (step - scale * 100.0) < std::abs (best - scale * 100.0))
            best = step;

    return best;
}
} // namespace

VelmoranAudioProcessorEditor::VelmoranAudioProcessorEditor (VelmoranAudioProcessor& p)
    : AudioProcessorEditor (&p)
    , audioProcessor (p)
    , presetBox (juce::String ())
{
    // The panel is the editor's only direct child. Every control lies on it, so one transform in
    // applyZoom scales them all.
    addAndMakeVisible (panel);
    const auto& parameters = audioProcessor.getParameters ();

    // An entry whose parameter is not a RangedAudioParameter gets no control, so getControl can
    // return null for it.
    for (const auto& place : quarbell::editor::controlTable ())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[quarbell::indexOf (place.id)]))
            addControl (place, *parameter);

    // Over the controls, for their right-click menus.
    panel.addAndMakeVisible (controllerMenuOverlay);
    // The click point is in panel units. The first visible control in controlList order whose
    // bounds contain it gets the menu. A click that hits no control does nothing.
    controllerMenuOverlay.onMenuRequest = [this] (juce::Point<int> where)
    {
        for (const auto& control : controlList)
            if (control.component->isVisible () && control.component->getBounds ().contains (where))
                return showControllerMenu (quarbell::indexOf (control.place.id));
    };

    // On the wood above the percussion switches, in the preset menu's colours.
    panel.addAndMakeVisible (optionsButton);
    optionsButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff0e0e0e));
    optionsButton.setColour (juce::TextButton::textColourOffId, juce::Colours::antiquewhite);
    optionsButton.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff000000));
    // The menu opens from the click and is acted on later in applyOptionsItem.
    optionsButton.onClick = [this] { showOptionsMenu (); };

    // Last child, so it lies on top. It keeps the default look and feel.
    panel.addAndMakeVisible (presetBox);
    const juce::Colour text = juce::Colours::antiquewhite;
    presetBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff0e0e0e));
    presetBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff000000));
    presetBox.setColour (juce::ComboBox::textColourId, text);
    presetBox.setColour (juce::ComboBox::arrowColourId, text);
    presetBox.setColour (juce::ComboBox::buttonColourId, text);
    presetBox.setColour (juce::ComboBox::focusedOutlineColourId, text);

    // The folder and the problem handler must be set before fillPresetBox lists the folder and
    // before any preset action reports a problem.
    userPresetFolder = quarbell::userpresets::defaultFolder ();
    onPresetProblem = [] (const juce::String& problem)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Presets", problem); };
    fillPresetBox ();
    presetBox.setSelectedId (chooseItemId, juce::sendNotificationAsync);
    // onChange is assigned last, so building and filling the box call no preset action.
    presetBox.onChange = [this] { applyChosenPreset (); };

    // Ctrl + and Ctrl - reach the window from any control.
    setWantsKeyboardFocus (true);
    // The zoom is known before applyZoom gives the window its first size. The panel's bounds stay
    // in unscaled units.
    zoom = startingZoom ();
    panel.setBounds (0, 0, editorWidth, editorHeight);
    applyZoom ();
    // The refresh starts only once every control and its parameter are paired in controlList.
    startTimer (refreshIntervalMs);
}

VelmoranAudioProcessorEditor::~VelmoranAudioProcessorEditor ()
{
    // otherLookAndFeel dies after the controls, but detach it first anyway:
    // a control may still be repainted while the window closes.
    for (auto& control : controlList)
        control.component->setLookAndFeel (nullptr);
}

void VelmoranAudioProcessorEditor::addControl (const ControlPlace& place, juce::RangedAudioParameter& parameter)
{
    // Rockers become toggle buttons. Every other kind becomes a slider.
    auto component = place.kind == ControlKind::rocker ? makeSwitch (parameter) : makeSlider (place, parameter);

    // One listener serves every control. The callbacks find the control's entry through controlOf.
    if (auto* slider = dynamic_cast<juce::Slider*> (component.get ()))
        slider->addListener (this);
    else if (auto* button = dynamic_cast<juce::Button*> (component.get ()))
        button->addListener (this);

    // The look and feel is attached here and detached in the destructor.
    component->setLookAndFeel (&otherLookAndFeel);
    panel.addAndMakeVisible (*component);

    // The later knobs and bar show their value while moved.
    if (auto* slider = dynamic_cast<juce::Slider*> (component.get ()); slider != nullptr
        && quarbell::indexOf (place.id) >= quarbell::numOriginalParameters && place.kind != ControlKind::lyingDrawbar)
        slider->setPopupDisplayEnabled (true, true, &panel);

    // These pointers stay valid while controlList holds the unique_ptr, even though the vector
    // moves its entries as it grows.
    if (quarbell::indexOf (place.id) < quarbell::numOriginalParameters)
        originalControls.add (component.get ());

    // The entry owns the component and points at the parameter it edits.
    controlList.push_back ({ place, &parameter, std::move (component) });
}

juce::Component* VelmoranAudioProcessorEditor::getControl (quarbell::ParameterId id) const noexcept
{
    // A linear search that returns the first match, or null when the control was never built.
    for (const auto& control : controlList)
        if (control.place.id == id)
            return control.component.get ();

    return nullptr;
}

juce::Array<juce::Component*> VelmoranAudioProcessorEditor::getAllControls () const
{
    juce::Array<juce::Component*> all;

    for (const auto& control : controlList)
        all.add (control.component.get ());

    return all;
}

// Returns the listener callbacks' route from a component back to its table entry and parameter.
// Returns null for any other component.
const VelmoranAudioProcessorEditor::Control* VelmoranAudioProcessorEditor::controlOf (
    const juce::Component* component) const noexcept
{
    for (const auto& control : controlList)
        if (control.component.get () == component)
            return &control;

    return nullptr;
}

void VelmoranAudioProcessorEditor::paintPanel (juce::Graphics& g)
{
    // The dark fill covers whatever the back picture does not, which includes the preset strip.
    g.fillAll (juce::Colour (0xff0e0e0e));

    // At its own size from the top-left corner; the strip below it is the
    // preset box's. Zoomed, the twice-size picture is drawn into the same place.
    const auto& back = gui.backImage;
    // The context's physical scale includes the panel's zoom transform, so at 200 % the sharp
    // picture is chosen.
    const auto& shown = gui.atScale (back, g.getInternalContext ().getPhysicalPixelScaleFactor ());
    // The target rectangle keeps the plain picture's size in panel units. A twice-size picture is
    // therefore drawn at half its pixel size, which is one picture pixel per device pixel.
    g.drawImage (shown, juce::Rectangle<int> (0, 0, back.getWidth (), back.getHeight ()).toFloat (),
        juce::RectanglePlacement::centred);

    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.setColour (juce::Colour (0xff3c3c3c));
    // The version is drawn at a fixed spot on one line, shrunk if needed to fit 45 units.
    g.drawFittedText (QUARBELL_VERSION_STRING, 330, 262, 45, 20, juce::Justification::topLeft, 1);

    // The pedal drawbars have no word in the background: theirs, in the
    // grey of the name plate.
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.setColour (juce::Colour (0xff8c8c8c));
    // With no ellipsis, a word too wide for pedalLabelBounds is cut off rather than shortened.
    g.drawText ("PEDAL", pedalLabelBounds, juce::Justification::centredRight, false);
}

void VelmoranAudioProcessorEditor::resized ()
{
    // All bounds are in panel units. The overlay stops where the preset strip starts, so the
    // preset box still gets its own clicks.
    presetBox.setBounds (0, quarbell::editor::presetStripTop, editorWidth, 25);
    optionsButton.setBounds (optionsButtonBounds);
    controllerMenuOverlay.setBounds (0, 0, editorWidth, quarbell::editor::presetStripTop);

    // Each control is placed at its table position.
    for (auto& control : controlList)
        control.component->setBounds (control.place.bounds);
}

void VelmoranAudioProcessorEditor::timerCallback ()
{
    // Without notification: showing a value must never write it back. A
    // later control in the player's hand is left to the player.
    for (auto& control : controlList)
    {
        // Every entry has a parameter pointer from addControl.
        auto& parameter = *control.parameter;

        if (auto* slider = dynamic_cast<juce::Slider*> (control.component.get ()))
        {
            // Sliders for original parameters are always reset, even in the middle of a drag.
            // Later sliders skip this while the mouse is down, so the refresh does not pull them
            // back from under the player's hand.
            if (quarbell::indexOf (control.place.id) < quarbell::numOriginalParameters || !slider->isMouseButtonDown ())
                slider->setValue (plainValue (parameter), juce::dontSendNotification);
        }
        else if (auto* button = dynamic_cast<juce::Button*> (control.component.get ()))
        {
            button->setToggleState (isOn (parameter), juce::dontSendNotification);
        }
    }
}

void VelmoranAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    // A slider that is not in controlList is ignored.
    auto* control = controlOf (slider);

    if (control == nullptr)
        return;

    auto& parameter = *control->parameter;
    const auto value = static_cast<float> (slider->getValue ());

    // Only real changes reach the host; a drawbar reports whole steps only.
    if (isWholeNumbered (control->place.id))
    {
        // Both sides are rounded before comparing. For example, a slider at 3 against a parameter
        // at 2.6 gives 3 and 3, so nothing is written. Against 2.4 it gives 3 and 2, so 3 is
        // written.
        if (juce::roundToInt (value) != juce::roundToInt (plainValue (parameter)))
            setAndNotify (parameter, (float) juce::roundToInt (value));
    }
    else if (value != (float) plainValue (parameter))
    {
        // The values are compared exactly, so any movement of a continuous slider writes.
        setAndNotify (parameter, value);
    }
}

void VelmoranAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    auto* control = controlOf (button);

    if (control == nullptr)
        return;

    auto& parameter = *control->parameter;
    // The state has already been flipped by clickingTogglesState.
    const bool on = button->getToggleState ();

    // A two-way choice or a switch: on at its upper value.
    if (on != isOn (parameter))
        clickAndNotify (
            parameter, on ? parameter.getNormalisableRange ().end : parameter.getNormalisableRange ().start);
}

bool VelmoranAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Command is Ctrl on Linux and Windows. Unhandled keys return false so they pass on.
    if (!key.getModifiers ().isCommandDown ())
        return false;

    const auto c = key.getTextCharacter ();
    const int code = key.getKeyCode ();
    // The '=' key counts as '+', so Ctrl with '=' zooms in without Shift.
    const int step = (c == '+' || c == '=' || code == '+' || code == '=') ? 1 : (c == '-' || code == '-') ? -1 : 0;

    if (step == 0)
        return false;

    const int count = (int) std::size (zoomSteps);
    int index = 0;

    // Stops at the first step not below the current zoom, or at the last step. When zoom equals
    // step i, the index is i.
    while (index < count - 1 && zoomSteps[index] < zoom)
        ++index;

    // The clamp keeps the first and last steps where they are, so pressing past either end changes
    // nothing.
    setZoom (zoomSteps[juce::jlimit (0, count - 1, index + step)]);
    return true;
}

void VelmoranAudioProcessorEditor::setScaleFactor (float newScale)
{
    // Zero, negative, NaN and infinite scales fall back to 1.
    hostScale = newScale > 0.0f && std::isfinite (newScale) ? newScale : 1.0f;
    applyZoom ();
}

void VelmoranAudioProcessorEditor::setZoom (int percent)
{
    // A percent that is not a listed step is ignored, so only listed steps are ever stored.
    if (std::find (std::begin (zoomSteps), std::end (zoomSteps), percent) == std::end (zoomSteps))
        return;

    zoom = percent;
    applyZoom ();

    // The file is opened, updated and saved on every accepted change, including changes from the
    // zoom menu.
    juce::PropertiesFile settings (zoomSettingsFile (), zoomSettingsOptions ());
    settings.setValue ("zoom", zoom);
    settings.saveIfNeeded ();
}

void VelmoranAudioProcessorEditor::applyZoom ()
{
    // The panel keeps its units; the window is the panel scaled.
    const float scale = hostScale * (float) zoom / 100.0f;
    // The transform scales the panel's fixed layout. The window is sized to the rounded scaled
    // panel. For example, a host scale of 1.5 at 200 % gives a factor of 3.
    panel.setTransform (juce::AffineTransform::scale (scale));
    setSize (juce::roundToInt (editorWidth * scale), juce::roundToInt (editorHeight * scale));
}

juce::File VelmoranAudioProcessorEditor::zoomSettingsFile ()
{
    // A relative or empty XDG_CONFIG_HOME is ignored in favour of ~/.config. No platform test is
    // made, so the same rule applies everywhere.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = juce::File::isAbsolutePath (configHome) ? juce::File (configHome) : juce::File ("~/.config");
    return base.getChildFile ("Quarbell").getChildFile ("editor.settings");
}

int VelmoranAudioProcessorEditor::startingZoom ()
{
    juce::PropertiesFile settings (zoomSettingsFile (), zoomSettingsOptions ());
    // 0 is the default when the file or key is missing. The step check below decides whether the
    // stored value counts.
    const int stored = settings.getIntValue ("zoom", 0);

    if (std::find (std::begin (zoomSteps), std::end (zoomSteps), stored) != std::end (zoomSteps))
        return stored;

    // The desktop's scale, as GTK and Qt desktops publish it, beyond what the
    // framework already applies to its windows.
    double desktop = 1.0;

    // Takes the larger of the two variables and 1. A non-numeric value reads as 0, and max then
    // keeps 1.
    for (auto* variable : { "GDK_SCALE", "QT_SCALE_FACTOR" })
        desktop = std::max (desktop, juce::SystemStats::getEnvironmentVariable (variable, "1").getDoubleValue ());

    double applied = 1.0;

    // The display's own scale is already applied by the framework, so it is divided out below. For
    // example, GDK_SCALE 2 with a display scale of 2 gives 1, which is the nearest to 100 %.
    if (auto* display = juce::Desktop::getInstance ().getDisplays ().getPrimaryDisplay ())
        applied = display->scale > 0.0 ? display->scale : 1.0;

    return nearestZoomStep (desktop / applied);
}

void VelmoranAudioProcessorEditor::showControllerMenu (int parameterIndex)
{
    // Only valid parameter indices get a menu.
    if (parameterIndex < 0 || parameterIndex >= quarbell::numParameters)
        return;

    // The cast back to an ID relies on indexOf and the enum's values agreeing.
    juce::Component* target = getControl (static_cast<quarbell::ParameterId> (parameterIndex));

    if (target == nullptr)
        return;

    const auto options = juce::PopupMenu::Options ().withTargetComponent (target);
    // The pointer turns null if the editor is deleted before the asynchronous menu returns.
    const juce::Component::SafePointer<VelmoranAudioProcessorEditor> editor (this);

    // The menu is built from the processor's controller map for this one parameter. The range item
    // opens a dialog; every other result goes to apply.
    quarbell::controllermenu::makeMenu (audioProcessor.controllerMap (), parameterIndex)
        .showMenuAsync (options,
            [editor, parameterIndex] (int item)
            {
                // The window may have closed while the menu was open.
                if (editor == nullptr)
                    return;

                // The map is fetched again after the menu closes rather than captured when it
                // opens.
                auto& map = editor->audioProcessor.controllerMap ();

                if (item == quarbell::controllermenu::rangeItem)
                    quarbell::controllermenu::showRangeDialog (map, parameterIndex, *editor);
                else
                    quarbell::controllermenu::apply (map, parameterIndex, item);
            });
}

void VelmoranAudioProcessorEditor::showOptionsMenu ()
{
    const auto options = juce::PopupMenu::Options ().withTargetComponent (&optionsButton);
    const juce::Component::SafePointer<VelmoranAudioProcessorEditor> editor (this);

    auto* pedal = dynamic_cast<juce::RangedAudioParameter*> (
        audioProcessor.getParameters ()[quarbell::indexOf (quarbell::ParameterId::sustainPedal)]);
    // The mode is -1 when the pedal parameter is not a ranged parameter. Otherwise it is the
    // pedal's plain value rounded.
    const int pedalMode = pedal != nullptr ? juce::roundToInt (plainValue (*pedal)) : -1;

    juce::PopupMenu menu;

    // The Standalone's window has no menu of its own: its settings come first here.
    if (audioProcessor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        const auto dots = juce::String::fromUTF8 ("\xe2\x80\xa6");
        menu.addItem (audioSettingsItemId, "Audio/MIDI Settings" + dots);
        menu.addSeparator ();
        menu.addItem (saveStateItemId, "Save current state" + dots);
        menu.addItem (loadStateItemId, "Load a saved state" + dots);
        menu.addItem (resetStateItemId, "Reset to default state");
        menu.addSeparator ();
    }

    // The organ items are copied one by one, so they sit on the same level as the Standalone
    // items.
    const auto organMenu = quarbell::optionsmenu::makeMenu (audioProcessor.controllerMap (), pedalMode);

    for (juce::PopupMenu::MenuItemIterator items (organMenu); items.next ();)
        menu.addItem (items.getItem ());

    juce::PopupMenu zoomMenu;

    // Zoom item IDs count up from firstZoomItemId in step order. The current step is ticked.
    for (int i = 0; i < (int) std::size (zoomSteps); ++i)
        zoomMenu.addItem (firstZoomItemId + i, juce::String (zoomSteps[i]) + " %", true, zoomSteps[i] == zoom);

    menu.addSeparator ();
    menu.addSubMenu ("Zoom", zoomMenu);

    menu.showMenuAsync (options,
        [editor] (int item)
        {
            if (editor != nullptr)
                editor->applyOptionsItem (item);
        });
}

void VelmoranAudioProcessorEditor::applyOptionsItem (int item)
{
#if JucePlugin_Build_Standalone
    // This relies on the IDs from audioSettingsItemId to resetStateItemId forming one range, with
    // reset as the only other value that can fall to the last else.
    if (item >= audioSettingsItemId && item <= resetStateItemId)
    {
        auto* holder = juce::StandalonePluginHolder::getInstance ();

        if (holder == nullptr)
            return;

        if (item == audioSettingsItemId)
            holder->showAudioSettingsDialog ();
        else if (item == saveStateItemId)
            holder->askUserToSaveState ();
        else if (item == loadStateItemId)
            holder->askUserToLoadState ();
        else
            // Replaces this editor: done after the menu's call has returned.
            juce::MessageManager::callAsync (
                []
                {
                    auto& desktop = juce::Desktop::getInstance ();

                    for (int i = 0; i < desktop.getNumComponents (); ++i)
                        if (auto* window = dynamic_cast<juce::StandaloneFilterWindow*> (desktop.getComponent (i)))
                            window->resetToDefaultState ();
                });

        return;
    }
#endif

    // The checks below run in order. The zoom range comes first, then the pedal modes, then import
    // and export, and anything else goes to optionsmenu::apply.
    auto& map = audioProcessor.controllerMap ();
    auto* pedal = dynamic_cast<juce::RangedAudioParameter*> (
        audioProcessor.getParameters ()[quarbell::indexOf (quarbell::ParameterId::sustainPedal)]);
    // A non-negative mode marks a pedal item, as the test below uses it.
    const int mode = quarbell::optionsmenu::sustainPedalModeOf (item);
    const int zoomIndex = item - firstZoomItemId;

    if (zoomIndex >= 0 && zoomIndex < (int) std::size (zoomSteps))
        setZoom (zoomSteps[zoomIndex]);
    else if (mode >= 0 && pedal != nullptr)
        clickAndNotify (*pedal, static_cast<float> (mode));
    else if (item == quarbell::optionsmenu::importMapItem)
        mapFiles.importInto (map);
    else if (item == quarbell::optionsmenu::exportMapItem)
        mapFiles.exportFrom (map);
    else
        quarbell::optionsmenu::apply (map, item);
}

void VelmoranAudioProcessorEditor::fillPresetBox ()
{
    const auto dots = juce::String::fromUTF8 ("\xe2\x80\xa6");
    // The folder is listed again on every fill, so the box follows files added or removed on disk.
    userPresets = quarbell::userpresets::list (userPresetFolder);
    presetBox.clear (juce::dontSendNotification);
    presetBox.addItem ("Choose factory preset", chooseItemId);
    presetBox.addSeparator ();

    // Factory IDs run consecutively from firstPresetItemId and user IDs from
    // firstUserPresetItemId. applyChosenPreset maps an ID back by subtracting the base.
    for (int k = 0; k < quarbell::numFactoryPresets; ++k)
        presetBox.addItem (quarbell::factoryPresetsNames[(size_t) k], firstPresetItemId + k);

    presetBox.addSeparator ();

    for (int i = 0; i < userPresets.size (); ++i)
        presetBox.addItem (userPresets[i].getFileNameWithoutExtension (), firstUserPresetItemId + i);

    if (!userPresets.isEmpty ())
        presetBox.addSeparator ();

    // Rename and delete are enabled only while the current user preset is still in the folder
    // listing.
    const bool chosen = userPresets.contains (currentUserPreset);
    presetBox.addItem ("Save preset" + dots, savePresetItemId);
    presetBox.addItem ("Rename" + dots, renamePresetItemId);
    presetBox.addItem ("Delete", deletePresetItemId);
    presetBox.addItem ("Show folder", showFolderItemId);
    presetBox.setItemEnabled (renamePresetItemId, chosen);
    presetBox.setItemEnabled (deletePresetItemId, chosen);

    // Shows the player's preset in use, or the prompt.
    const int shown = userPresets.indexOf (currentUserPreset);
    presetBox.setSelectedId (shown >= 0 ? firstUserPresetItemId + shown : chooseItemId, juce::dontSendNotification);
}

void VelmoranAudioProcessorEditor::applyChosenPreset ()
{
    const int id = presetBox.getSelectedId ();

    // The prompt, and any ID below the first factory ID, does nothing.
    if (id < firstPresetItemId)
        return;

    if (id < firstPresetItemId + quarbell::numFactoryPresets)
    {
        // Silent: the host reads the new values when it next asks, and the
        // controls catch up at the next refresh.
        currentUserPreset = juce::File ();
        // Clearing the current user preset first makes the refill select the prompt. The next line
        // then shows the factory preset's name instead.
        quarbell::applyFactoryPreset (audioProcessor.getParameters (), id - firstPresetItemId);
        fillPresetBox ();
        presetBox.setSelectedId (id, juce::dontSendNotification);
        return;
    }

    // A user preset is loaded through the processor. It becomes current only when loading reports
    // no problem. The refill then shows it, or keeps showing the previous choice.
    if (id >= firstUserPresetItemId && id < firstUserPresetItemId + userPresets.size ())
    {
        const auto file = userPresets[id - firstUserPresetItemId];
        const auto problem = audioProcessor.loadUserPreset (file);

        if (problem.isEmpty ())
            currentUserPreset = file;
        else if (onPresetProblem)
            onPresetProblem (problem);

        return fillPresetBox ();
    }

    // The actions leave the menu showing what it showed.
    fillPresetBox ();

    switch (id)
    {
        case savePresetItemId:
            // The suggested name is the current preset's name, or "My sound" when there is none.
            askForPresetName ("Save preset",
                currentUserPreset != juce::File () ? currentUserPreset.getFileNameWithoutExtension () : "My sound",
                [this] (const juce::String& name) { return saveUserPreset (name); });
            break;
        case renamePresetItemId:
            askForPresetName ("Rename preset", currentUserPreset.getFileNameWithoutExtension (),
                [this] (const juce::String& name) { return renameUserPreset (name); });
            break;
        case deletePresetItemId:
            if (const auto problem = deleteUserPreset (); problem.isNotEmpty () && onPresetProblem)
                onPresetProblem (problem);
            break;
        case showFolderItemId:
            // The folder is created first, so there is always something to open.
            userPresetFolder.createDirectory ();
            userPresetFolder.startAsProcess ();
            break;
        default:
            break;
    }
}

void VelmoranAudioProcessorEditor::askForPresetName (
    const juce::String& title, const juce::String& name, std::function<juce::String (const juce::String&)> use)
{
    // The window is allocated here and deleted by its modal state when dismissed, because the last
    // argument is true. The callback runs before that, so the window can still be read inside it.
    auto* window = new juce::AlertWindow (title, "Name:", juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", name);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    const juce::Component::SafePointer<VelmoranAudioProcessorEditor> editor (this);

    window->enterModalState (true,
        juce::ModalCallbackFunction::create (
            [window, editor, use] (int result)
            {
                // Cancel, Escape, or an editor already deleted ends here with nothing done.
                if (result != 1 || editor == nullptr)
                    return;

                // The name is trimmed before use. A problem the action reports goes to the same
                // handler as a failed load.
                const auto problem = use (window->getTextEditorContents ("name").trim ());

                if (problem.isNotEmpty () && editor->onPresetProblem)
                    editor->onPresetProblem (problem);
            }),
        true);
}

juce::String VelmoranAudioProcessorEditor::saveUserPreset (const juce::String& name)
{
    juce::MemoryBlock blob;
    // The preset holds the processor's full state.
    audioProcessor.getStateInformation (blob);
    juce::File written;
    // On success, save reports the file it wrote, which becomes the current preset.
    const auto problem = quarbell::userpresets::save (userPresetFolder, name, blob, written);

    if (problem.isEmpty ())
        currentUserPreset = written;

    fillPresetBox ();
    return problem;
}

juce::String VelmoranAudioProcessorEditor::renameUserPreset (const juce::String& newName)
{
    // The guard also rejects a current preset whose file has left the folder since the last fill.
    if (!userPresets.contains (currentUserPreset))
        return "Choose one of your presets first.";

    juce::File renamed;
    const auto problem = quarbell::userpresets::rename (currentUserPreset, newName, renamed);

    if (problem.isEmpty ())
        currentUserPreset = renamed;

    fillPresetBox ();
    return problem;
}

juce::String VelmoranAudioProcessorEditor::deleteUserPreset ()
{
    if (!userPresets.contains (currentUserPreset))
        return "Choose one of your presets first.";

    // On success the current preset is cleared, so the refill shows the prompt.
    const auto problem = quarbell::userpresets::remove (currentUserPreset);

    if (problem.isEmpty ())
        currentUserPreset = juce::File ();

    fillPresetBox ();
    return problem;
}

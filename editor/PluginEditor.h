#pragma once

#include "ControlTable.h"
#include "ControllerMenu.h"
#include "GUI.h"
#include "lookAndField.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

class VelmoranAudioProcessor;

// The organ's window: one control per parameter that has one, as the control
// table lists them, over the background picture, and the preset menu along
// the bottom edge. Everything sits on one panel drawn at the window's zoom.
// The controls keep no values of their own: user edits go straight to the
// parameters, and a 200 ms poll brings every other change (automation,
// presets, the engine) back.
class VelmoranAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Timer,
                                     public juce::Slider::Listener,
                                     public juce::Button::Listener
{
public:
    static constexpr int editorWidth = quarbell::editor::windowWidth;
    static constexpr int editorHeight = quarbell::editor::windowHeight;
    static constexpr int refreshIntervalMs = 200;

    // The zoom steps, in per cent.
    static constexpr int zoomSteps[] { 75, 100, 125, 150, 200 };

    // Item IDs of the preset menu: the prompt, then preset k at firstPresetItemId + k,
    // the player's presets in name order from firstUserPresetItemId, then the actions.
    static constexpr int chooseItemId = 1;
    static constexpr int firstPresetItemId = 2;
    static constexpr int firstUserPresetItemId = 100;
    static constexpr int savePresetItemId = 1000;
    static constexpr int renamePresetItemId = 1001;
    static constexpr int deletePresetItemId = 1002;
    static constexpr int showFolderItemId = 1003;
    // The Options menu's zoom items: step i at firstZoomItemId + i.
    static constexpr int firstZoomItemId = 900;
    // The Standalone application's items, in its Options menu only.
    static constexpr int audioSettingsItemId = 800;
    static constexpr int saveStateItemId = 801;
    static constexpr int loadStateItemId = 802;
    static constexpr int resetStateItemId = 803;

    explicit VelmoranAudioProcessorEditor (VelmoranAudioProcessor& processor);
    ~VelmoranAudioProcessorEditor () override;

    void resized () override;
    bool keyPressed (const juce::KeyPress& key) override;
    // The host's scale for its screen; the player's zoom comes on top.
    void setScaleFactor (float newScale) override;

    void timerCallback () override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

    // Entry i is the control of original parameter i (the first 37).
    const juce::Array<juce::Component*>& getControls () const noexcept { return originalControls; }
    // The control of a parameter, or null when it has none.
    juce::Component* getControl (quarbell::ParameterId id) const noexcept;
    // Every control, in the control table's order.
    juce::Array<juce::Component*> getAllControls () const;
    // Holds every control and the preset menu, in the window's units at 100 %.
    juce::Component& getPanel () noexcept { return panel; }
    juce::ComboBox& getPresetBox () noexcept { return presetBox; }

    // The zoom in per cent, one of zoomSteps. Setting it resizes the window
    // and remembers it for the next window opened.
    int getZoom () const noexcept { return zoom; }
    void setZoom (int percent);
    // Where the zoom is remembered: Quarbell/editor.settings in the user's
    // configuration folder ($XDG_CONFIG_HOME, else ~/.config).
    static juce::File zoomSettingsFile ();
    // The stored zoom, or the step nearest the desktop's scale when none is stored.
    static int startingZoom ();

    // The player's presets (the dialogs of the menu's actions end here). Each
    // returns an empty string on success, else why not.
    juce::String saveUserPreset (const juce::String& name);
    juce::String renameUserPreset (const juce::String& newName);
    juce::String deleteUserPreset ();
    const juce::Array<juce::File>& getUserPresets () const noexcept { return userPresets; }
    const juce::File& getCurrentUserPreset () const noexcept { return currentUserPreset; }
    // Told of a preset that could not be loaded, saved, renamed or deleted;
    // a message box unless replaced.
    std::function<void (const juce::String&)> onPresetProblem;
    // Opens the Options menu: the sustain pedal, the controller map as a whole
    // and the zoom; in the Standalone also the audio and MIDI settings and the
    // saved state.
    juce::TextButton& getOptionsButton () noexcept { return optionsButton; }
    // Carries out an item of the Options menu.
    void applyOptionsItem (int item);

    // The MIDI controller menu of parameter i's control, shown beside it.
    void showControllerMenu (int parameterIndex);

private:
    // The background and the controls, drawn at the zoom by the editor's transform.
    class Panel : public juce::Component
    {
    public:
        explicit Panel (VelmoranAudioProcessorEditor& e)
            : editor (e)
        {
        }
        void paint (juce::Graphics& g) override { editor.paintPanel (g); }

    private:
        VelmoranAudioProcessorEditor& editor;
    };

    struct Control
    {
        quarbell::editor::ControlPlace place;
        juce::RangedAudioParameter* parameter = nullptr;
        std::unique_ptr<juce::Component> component;
    };

    void paintPanel (juce::Graphics& g);
    void addControl (const quarbell::editor::ControlPlace& place, juce::RangedAudioParameter& parameter);
    const Control* controlOf (const juce::Component* component) const noexcept;
    void applyChosenPreset ();
    void fillPresetBox ();
    void askForPresetName (
        const juce::String& title, const juce::String& name, std::function<juce::String (const juce::String&)> use);
    void showOptionsMenu ();
    void applyZoom ();

    // Only holds the background picture; never shown.
    GUI gui;

    VelmoranAudioProcessor& audioProcessor;
    // Declared before the controls, so that they die first.
    OtherLookAndFeel otherLookAndFeel;
    Panel panel { *this };
    std::vector<Control> controlList;
    juce::Array<juce::Component*> originalControls;
    juce::ComboBox presetBox;
    juce::File userPresetFolder;
    juce::Array<juce::File> userPresets;
    juce::File currentUserPreset;
    juce::TextButton optionsButton { "Options" };
    quarbell::optionsmenu::MapFileChooser mapFiles;
    ControllerMenuOverlay controllerMenuOverlay;
    int zoom = 100;
    float hostScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoranAudioProcessorEditor)
};

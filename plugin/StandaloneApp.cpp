// The Standalone application: JUCE's plug-in window, without the Options
// button JUCE puts in its title bar. The editor's own Options menu, on the
// wood, offers what that button did, so the window shows one Options button.
// Built with JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP in place of JUCE's
// application, which it otherwise follows.

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace
{
class OrganWindow : public juce::StandaloneFilterWindow
{
public:
    OrganWindow (const juce::String& title, juce::PropertySet* settings)
        : StandaloneFilterWindow (title,
            juce::LookAndFeel::getDefaultLookAndFeel ().findColour (juce::ResizableWindow::backgroundColourId),
            settings, false)
    {
        // JUCE keeps the button private: it is the title bar's one child of that name.
        for (auto* child : getChildren ())
            if (dynamic_cast<juce::TextButton*> (child) != nullptr && child->getName () == "Options")
                child->setVisible (false);
    }
};

class OrganApplication : public juce::JUCEApplication
{
public:
    OrganApplication ()
    {
        // Where JUCE's own application kept them: ~/.config/Quarbell.settings.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName ();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName () override { return JucePlugin_Name; }
    const juce::String getApplicationVersion () override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed () override { return true; }
    void anotherInstanceStarted (const juce::String&) override { }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<OrganWindow> (getApplicationName (), properties.getUserSettings ());
        window->setVisible (true);
    }

    void shutdown () override
    {
        window = nullptr;
        properties.saveIfNeeded ();
    }

    void systemRequestedQuit () override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState ();

        // An open dialog closes first; then ask again.
        if (juce::ModalComponentManager::getInstance ()->cancelAllModalComponents ())
            juce::Timer::callAfterDelay (100,
                []
                {
                    if (auto* app = juce::JUCEApplicationBase::getInstance ())
                        app->systemRequestedQuit ();
                });
        else
            quit ();
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<OrganWindow> window;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (OrganApplication)

// The standalone app: the framework's own, except that it keeps its settings beside the plug-in's
// in the user's configuration folder (the framework's would go straight into ~/.config).
#include <juce_core/system/juce_TargetPlatform.h>

#if JucePlugin_Build_Standalone && JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "EditorSettings.h"

namespace
{
// Runs the standalone window over one settings store: the constructor names the store,
// initialise() hands it to the window, a quit request has the window's holder put the plug-in's
// state into it, and shutdown() writes it to disk.
class StandaloneApp : public juce::JUCEApplication
{
  public:
    StandaloneApp() { appProperties.setStorageParameters(EditorSettings::standaloneAppOptions()); }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8(JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        const auto background =
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
        // `false` leaves the settings owned by appProperties, which must therefore outlive the
        // window.
        mainWindow = std::make_unique<juce::StandaloneFilterWindow>(
            getApplicationName(), background, appProperties.getUserSettings(), false, juce::String(), nullptr,
            juce::Array<juce::StandalonePluginHolder::PluginInOuts>());
        mainWindow->setVisible(true);
    }

    void shutdown() override
    {
        // The window goes first, so anything it stores while closing is included in the save
        // below.
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // True if any modal component was open. Those close asynchronously, so the quit is asked
        // for again 100 ms later, saving the state again, until none is left.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay(100,
                                        []
                                        {
                                            // Looked up afresh, not captured, as the app may be
                                            // gone when the timer fires.
                                            if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                app->systemRequestedQuit();
                                        });
            return;
        }
        quit();
    }

  private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    // The framework's start-up code takes ownership and deletes it.
    return new StandaloneApp();
}

#endif

// The standalone app: the framework's own, except that it keeps its settings beside the plug-in's
// in the user's configuration folder (the framework's would go straight into ~/.config), and that
// its window says so when no audio device is open, and where to choose one (the framework's shows
// "<< none >>" in its settings only).
#include <juce_core/system/juce_TargetPlatform.h>

#if JucePlugin_Build_Standalone && JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "EditorSettings.h"

namespace
{
// A bar at the top of the window while no audio device is open: at start when none of the
// devices could be opened, or after the one in use went away. It hides as soon as one runs.
class NoDeviceNotice : public juce::Component, private juce::ChangeListener
{
  public:
    // The framework's own notification bar in this window is as high (NotificationArea::height).
    static constexpr int height = 30;

    NoDeviceNotice(juce::AudioDeviceManager& deviceManager, std::function<void()> openSettings,
                   std::function<void()> changed)
        : devices(deviceManager), shownChanged(std::move(changed))
    {
        setOpaque(true);
        message.setText("No audio device could be opened. Choose one in Options > Audio/MIDI Settings.",
                        juce::dontSendNotification);
        message.setColour(juce::Label::textColourId, juce::Colours::black);
        settingsButton.onClick = std::move(openSettings);
        addAndMakeVisible(message);
        addAndMakeVisible(settingsButton);
        setVisible(isNeeded());
        devices.addChangeListener(this);
    }

    ~NoDeviceNotice() override { devices.removeChangeListener(this); }

    bool isNeeded() const { return devices.getCurrentAudioDevice() == nullptr; }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::lightgoldenrodyellow);
        g.setColour(juce::Colours::darkgoldenrod);
        g.fillRect(getLocalBounds().removeFromBottom(1));
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced(5);
        settingsButton.setBounds(area.removeFromRight(170));
        message.setBounds(area);
    }

  private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override
    {
        if (isVisible() == isNeeded())
            return;
        setVisible(isNeeded());
        shownChanged();
    }

    juce::AudioDeviceManager& devices;
    std::function<void()> shownChanged;
    juce::Label message;
    juce::TextButton settingsButton{"Audio/MIDI Settings..."};
};

// The framework's window with the notice between its title bar and the plug-in's window.
class AppWindow : public juce::StandaloneFilterWindow
{
  public:
    AppWindow(const juce::String& title, juce::Colour background, juce::PropertySet* settings)
        : juce::StandaloneFilterWindow(title, background, settings, false, juce::String(), nullptr,
                                       juce::Array<juce::StandalonePluginHolder::PluginInOuts>()),
          notice(
              getDeviceManager(), [this] { pluginHolder->showAudioSettingsDialog(); },
              [this] { noticeShownOrHidden(); })
    {
        juce::Component::addChildComponent(notice);
        if (notice.isVisible())
            noticeShownOrHidden();
    }

    juce::BorderSize<int> getContentComponentBorder() override
    {
        auto border = juce::StandaloneFilterWindow::getContentComponentBorder();
        if (notice.isVisible())
            border.setTop(border.getTop() + NoDeviceNotice::height);
        return border;
    }

    void resized() override
    {
        juce::StandaloneFilterWindow::resized();
        const auto frame = juce::StandaloneFilterWindow::getContentComponentBorder();
        notice.setBounds(frame.getLeft(), frame.getTop(), getWidth() - frame.getLeftAndRight(),
                         NoDeviceNotice::height);
    }

  private:
    // The window grows or shrinks by the notice, so the plug-in's window keeps its size.
    void noticeShownOrHidden()
    {
        const int change = notice.isVisible() ? NoDeviceNotice::height : -NoDeviceNotice::height;
        setSize(getWidth(), getHeight() + change);
    }

    NoDeviceNotice notice;
};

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
        mainWindow =
            std::make_unique<AppWindow>(getApplicationName(), background, appProperties.getUserSettings());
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
    std::unique_ptr<AppWindow> mainWindow;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    // The framework's start-up code takes ownership and deletes it.
    return new StandaloneApp();
}

#endif

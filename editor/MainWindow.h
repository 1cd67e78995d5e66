#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "CanvasLayout.h"
#include "EditHistory.h"
#include "EditorSettings.h"
#include "FolderListing.h"
#include "Knob.h"
#include "Meters.h"
#include "PresetBox.h"
#include "PresetMenuKeys.h"
#include "PresetWindows.h"
#include "StateButton.h"
#include "Style.h"
#include "ValueBubble.h"
#include "ValueEntry.h"

class AudioPluginAudioProcessor;
class PresetManager;

// The 1826 x 1018 design canvas: every control at its fixed pixel position over the background
// artwork (resources/CanvasLayout.h). The editor scales the whole canvas with a transform, so nothing here
// knows the window size. The children are public so that the editor's tests and the snapshot tool can address
// them by name.
class MainWindow : public juce::Component, private juce::Timer
{
  public:
    static constexpr int canvasWidth = CanvasLayout::width;
    static constexpr int canvasHeight = CanvasLayout::height;

    explicit MainWindow(AudioPluginAudioProcessor& processor);
    ~MainWindow() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

    EditorSettings& getSettings() noexcept { return *settings; }
    // Undo and redo over the window's gestures and preset loads.
    EditHistory& getEditHistory() noexcept { return editHistory; }

    // The preset bar. Item indices count real items only: INITIALIZE, the factory, then the user
    // presets (PresetMenuContent). The list follows the folders: each time the menu opens, the
    // folders are listed again and the items rebuilt if anything changed.
    void rebuildPresetList();
    void followPresetFolders();
    void selectNextPreset();
    void selectPreviousPreset();
    void openSaveWindow();
    void openDeleteWindow();
    void saveTypedPreset();
    void deleteCurrentPreset();

    // Marks a changed sound in the bar (PresetManager::isModified) and makes Delete available only
    // for the user preset shown.
    // Runs on a timer too, since host automation and restores change values and names unseen.
    void refreshPresetBarState();
    bool canDeleteCurrentPreset() const;

    juce::String getPresetMessage() const { return presetMessage.getText(); }

  private:
    AudioPluginAudioProcessor& processor;
    juce::Image background;

    Style<147, 1, 0, 0> ioSliderStyle;
    Style<5, 1, 0, 0> plateStyle;
    Style<7, 1, 0, 0> timeStyle;
    Style<128, 1, 0, 0> driveStyle;
    Style<129, 1, 0, 0> mixStyle;
    Style<129, 1, 0, 0> smallKnobStyle;
    Style<1, 1, 0, 0> presetSelectorStyle;

  public:
    StateButton bypassButton;
    juce::ImageButton saveIconButton{"Save"};
    juce::ImageButton deleteIconButton{"Load"};
    juce::ImageButton previousPresetButton{"Left"};
    juce::ImageButton nextPresetButton{"Right"};
    StateButton modulateButton;
    Knob inputGainSlider, outputGainSlider;
    juce::ToggleButton versionToggle;
    juce::Label versionLabel;
    Knob plateSlider, mixSlider, timeSlider, preDelaySlider, driveSlider, highpassSlider, lowpassSlider,
        widthSlider;

  private:
    juce::Image saveIcon, deleteIcon, previousIcon, nextIcon;

  public:
    GainMeter inputMeter, outputMeter;

  private:
    PresetManager* presetManager;

  public:
    PresetBox presetSelector;
    // Why the last preset chosen could not be loaded, under the selector; empty otherwise.
    juce::Label presetMessage;
    Clip inputClip, outputClip;

  private:
    std::unique_ptr<EditorSettings> settings;
    EditHistory editHistory;
    juce::String deletableCheckedFor; // the current and shown names the Delete state was found for

  public:
    // Where the preset menu opens: below the selector, over the rest of the canvas.
    PresetMenuArea presetMenuArea;
    // The value of the knob being dragged or turned, and the field a value is typed into.
    ValueBubble valueBubble;
    ValueEntry valueEntry;
    SaveWindow saveWindow;
    DeleteWindow deleteWindow;

    std::array<Knob*, 10> knobs() noexcept
    {
        return {&inputGainSlider, &outputGainSlider, &plateSlider,    &mixSlider,     &timeSlider,
                &preDelaySlider,  &driveSlider,      &highpassSlider, &lowpassSlider, &widthSlider};
    }

  private:
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    // Connects a control to its parameter; none where the processor has no such parameter.
    template <typename Attachment, typename Control>
    std::unique_ptr<Attachment> attach(const juce::String& parameterID, Control& control);

    void addChildrenInStackingOrder();
    void assignLookAndFeels();
    void enableValuePopups();
    void connectKnobs();
    void showValueOf(Knob& knob);
    std::vector<juce::Rectangle<int>> controlsOtherThan(const juce::Component& knob);
    void giveIconButtonsTheirImages();
    void connectPresetBar();
    void connectDialogs();
    void connectVersionToggle();
    void giveSlidersTheirParameterIDs();
    void selectPresetIndex(int index);
    void selectPresetStep(int step);
    void loadSelectedPreset();
    void selectCurrentPresetQuietly();
    void followCurrentPreset();
    void showPresetMessage(const juce::String& text);
    void writeTypedPreset();
    void timerCallback() override;

    std::unique_ptr<ButtonAttachment> bypassAttachment, modulateAttachment;
    std::unique_ptr<SliderAttachment> inputGainAttachment, outputGainAttachment, mixAttachment,
        timeAttachment, preDelayAttachment, driveAttachment, lowpassAttachment, highpassAttachment,
        widthAttachment, plateAttachment;

    // The preset manager's name count last shown; on each display refresh the bar catches up with
    // a name set elsewhere (a host restoring state or applying one of its presets).
    std::uint32_t shownPresetGeneration = 0;
    // The folders as the items show them.
    PresetListing shownListing;
    // Shows the preset box's tooltip: on the desktop, so its text keeps its size at every window size.
    juce::TooltipWindow tooltips{nullptr};
    juce::VBlankAttachment presetNameWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
};

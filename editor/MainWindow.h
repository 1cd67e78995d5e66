#pragma once

#include <array>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "CanvasLayout.h"
#include "EditHistory.h"
#include "EditorSettings.h"
#include "Knob.h"
#include "Meters.h"
#include "PresetBar.h"
#include "PresetBox.h"
#include "PresetMenuKeys.h"
#include "PresetWindows.h"
#include "StateButton.h"
#include "Style.h"
#include "ValueBubble.h"
#include "ValueEntry.h"

class AudioPluginAudioProcessor;

// The 1826 x 1018 design canvas: every control at its fixed pixel position over the background
// artwork (resources/CanvasLayout.h). The editor scales the whole canvas with a transform, so nothing here
// knows the window size. Tests and tools reach the children through MainWindowParts.
class MainWindow : public juce::Component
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

  private:
    friend struct MainWindowParts;

    AudioPluginAudioProcessor& processor;
    juce::Image background;

    Style<147> ioSliderStyle;
    Style<5> plateStyle;
    Style<7> timeStyle;
    Style<128> driveStyle;
    Style<129> mixStyle;
    Style<129> smallKnobStyle;
    Style<1> presetSelectorStyle;

    StateButton bypassButton;
    juce::ImageButton saveIconButton{"Save"};
    juce::ImageButton deleteIconButton{"Delete"};
    juce::ImageButton previousPresetButton{"Left"};
    juce::ImageButton nextPresetButton{"Right"};
    StateButton modulateButton;
    Knob inputGainSlider, outputGainSlider;
    juce::ToggleButton versionToggle;
    juce::Label versionLabel;
    Knob plateSlider, mixSlider, timeSlider, preDelaySlider, driveSlider, highpassSlider, lowpassSlider,
        widthSlider;
    juce::Image saveIcon, deleteIcon, previousIcon, nextIcon;
    GainMeter inputMeter, outputMeter;
    PresetBox presetSelector;
    juce::Label presetMessage;
    Clip inputClip, outputClip;
    std::unique_ptr<EditorSettings> settings;
    // Undo and redo over the window's gestures and preset loads.
    EditHistory editHistory;
    // Where the preset menu opens: below the selector, over the rest of the canvas.
    PresetMenuArea presetMenuArea;
    // The value of the knob being dragged or turned, and the field a value is typed into.
    ValueBubble valueBubble;
    ValueEntry valueEntry;
    SaveWindow saveWindow;
    DeleteWindow deleteWindow;
    // Last, so that it connects controls that are all there and lets go of them first.
    PresetBar presetBar;

    std::array<Knob*, 10> knobs() noexcept
    {
        return {&inputGainSlider, &outputGainSlider, &plateSlider,    &mixSlider,     &timeSlider,
                &preDelaySlider,  &driveSlider,      &highpassSlider, &lowpassSlider, &widthSlider};
    }

    // Each knob with the ID of the parameter it shows.
    std::array<std::pair<Knob*, juce::String>, 10> knobsWithParameterIDs();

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
    void connectVersionToggle();
    void giveSlidersTheirParameterIDs();

    std::unique_ptr<ButtonAttachment> bypassAttachment, modulateAttachment;
    std::array<std::unique_ptr<SliderAttachment>, 10> knobAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
};

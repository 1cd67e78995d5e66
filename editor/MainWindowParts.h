/*
 * Opens the private controls of a MainWindow to outside callers through the friend declaration in
 * that class. The constructor binds references to the window's own objects, so a click or change
 * made through them acts on the live window. Only the knob array is a copy, and its elements are
 * pointers to the same knobs.
 */
#pragma once

#include <array>

#include "MainWindow.h"

// The window's children by name, for the editor's tests, the snapshot tool and the benchmarks;
// the window keeps them private. References into the window: valid while it lives.
struct MainWindowParts
{
    // Members initialise in the order they are declared below, not in the order of this list, so
    // keep the two in step when adding one.
    explicit MainWindowParts(MainWindow& window)
        : bypassButton(window.bypassButton), modulateButton(window.modulateButton),
          saveIconButton(window.saveIconButton), deleteIconButton(window.deleteIconButton),
          previousPresetButton(window.previousPresetButton), nextPresetButton(window.nextPresetButton),
          inputGainSlider(window.inputGainSlider), outputGainSlider(window.outputGainSlider),
          plateSlider(window.plateSlider), mixSlider(window.mixSlider), timeSlider(window.timeSlider),
          preDelaySlider(window.preDelaySlider), driveSlider(window.driveSlider),
          highpassSlider(window.highpassSlider), lowpassSlider(window.lowpassSlider),
          widthSlider(window.widthSlider), knobs(window.knobs()), versionToggle(window.versionToggle),
          versionLabel(window.versionLabel), inputMeter(window.inputMeter), outputMeter(window.outputMeter),
          inputClip(window.inputClip), outputClip(window.outputClip), presetSelector(window.presetSelector),
          presetMessage(window.presetMessage), presetMenuArea(window.presetMenuArea),
          valueBubble(window.valueBubble), valueEntry(window.valueEntry), saveWindow(window.saveWindow),
          deleteWindow(window.deleteWindow), presetBar(window.presetBar), editHistory(window.editHistory)
    {
    }

    StateButton& bypassButton;
    StateButton& modulateButton;
    juce::ImageButton& saveIconButton;
    juce::ImageButton& deleteIconButton;
    juce::ImageButton& previousPresetButton;
    juce::ImageButton& nextPresetButton;
    Knob& inputGainSlider;
    Knob& outputGainSlider;
    Knob& plateSlider;
    Knob& mixSlider;
    Knob& timeSlider;
    Knob& preDelaySlider;
    Knob& driveSlider;
    Knob& highpassSlider;
    Knob& lowpassSlider;
    Knob& widthSlider;
    // Order comes from MainWindow::knobs(): input gain at index 0, output gain at 1, width at 9.
    const std::array<Knob*, 10> knobs;
    juce::ToggleButton& versionToggle;
    juce::Label& versionLabel;
    // The displayed levels move only inside paint, so a newly published level shows in
    // getDisplayedLeft() after the next paint, not before.
    GainMeter& inputMeter;
    GainMeter& outputMeter;
    Clip& inputClip;
    Clip& outputClip;
    PresetBox& presetSelector;
    juce::Label& presetMessage;
    PresetMenuArea& presetMenuArea;
    ValueBubble& valueBubble;
    ValueEntry& valueEntry;
    // PresetBar sets the click handlers of this window's save and replace buttons, so triggering
    // them runs the bar's real saving path.
    SaveWindow& saveWindow;
    DeleteWindow& deleteWindow;
    PresetBar& presetBar;
    EditHistory& editHistory;
};

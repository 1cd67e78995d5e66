#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "MainWindow.h"

class AudioPluginAudioProcessor;

// The plug-in window: hosts the fixed design canvas and scales it uniformly to fit the window,
// centred, with the panel's colour around it when a host gives the window another shape; remembers
// the canvas's width for the next opening, and tells hosts which parameter a knob controls.
class AudioPluginAudioProcessorEditor : public juce::AudioProcessorEditor
{
  public:
    static constexpr float aspectRatio = 1.7937132f;
    // The smallest texts, the artwork's scales and captions and the preset bar's message, are 22
    // canvas pixels high: 8 screen pixels from this width on (22 x 664 / 1826).
    static constexpr int minimumWidth = 664, minimumHeight = 370;
    static constexpr int maximumWidth = 1527, maximumHeight = 851;

    explicit AudioPluginAudioProcessorEditor(AudioPluginAudioProcessor& processor);
    // The processor's window, as the processor's EditorFactory.
    static juce::AudioProcessorEditor* create(AudioPluginAudioProcessor& processor);
    ~AudioPluginAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    int getControlParameterIndex(juce::Component& component) override;

    // The host's display scale applies to the whole editor, canvas included, and the wrapper sizes
    // the host window from the scaled bounds. Nonsense factors are ignored.
    void setScaleFactor(float newScale) override;

    MainWindow& getMainWindow() noexcept { return mainWindow; }
    // Where the canvas lies in the editor's bounds.
    juce::Rectangle<float> canvasArea() const;

  private:
    // The editor's sizes. While the editor's own corner is dragged, the size keeps the canvas's
    // aspect ratio within the limits, fitted inside the area dragged to, so the whole canvas stays
    // visible and the host's window follows. Any other size is a host sizing the window it embeds
    // the editor in (the framework's wrappers set it with both edges moved, or one): the editor
    // takes that shape, no smaller than the minimum, and shows the canvas centred in it. Hosts
    // that ask first (VST3's checkSizeConstraint) read the ratio and limits and get the canvas's shape.
    struct FittingConstrainer : juce::ComponentBoundsConstrainer
    {
        explicit FittingConstrainer(const AudioPluginAudioProcessorEditor& owner) : editor(owner) {}

        void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                         const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                         bool isStretchingBottom, bool isStretchingRight) override;

        const AudioPluginAudioProcessorEditor& editor;
    };

    AudioPluginAudioProcessor& processor;
    FittingConstrainer constrainer;
    MainWindow mainWindow;
    const juce::Colour surroundColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioPluginAudioProcessorEditor)
};

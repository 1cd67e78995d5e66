#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "MainWindow.h"

class AudioPluginAudioProcessor;

// The plug-in window: hosts the fixed design canvas and scales it uniformly to the window's width,
// remembers that width for the next opening, and tells hosts which parameter a knob controls.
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

    void resized() override;
    int getControlParameterIndex(juce::Component& component) override;

    // The host's display scale applies to the whole editor, canvas included, and the wrapper sizes
    // the host window from the scaled bounds. Nonsense factors are ignored.
    void setScaleFactor(float newScale) override;

    MainWindow& getMainWindow() noexcept { return mainWindow; }

  private:
    // The canvas's aspect ratio within the size limits. A size given in both dimensions at once
    // (a host sizing the window it embeds the editor in, or the corner dragged) is fitted inside
    // the area given, so the whole canvas stays visible in the host's window; a size given in one
    // dimension sets the other from the ratio.
    struct FittingConstrainer : juce::ComponentBoundsConstrainer
    {
        void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                         const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                         bool isStretchingBottom, bool isStretchingRight) override;
    };

    AudioPluginAudioProcessor& processor;
    FittingConstrainer constrainer;
    MainWindow mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioPluginAudioProcessorEditor)
};

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class PresetManager;

// Undo and redo for what the window changes: each gesture on a control (a knob drag from press to
// release, a wheel notch, a typed value, a button click) and each preset load is one step, so
// browsing away from a changed sound is one step back. A step holds only the parameters it changed
// and the preset name before and after, so undoing it leaves alone what the host changed meanwhile.
// Everything runs on the message thread: the parameters' gesture callbacks from other threads are
// ignored, and the audio thread never sees the history. Bypass belongs to the session and is never
// part of a step, as presets leave it alone too.
class EditHistory : private juce::AudioProcessorParameter::Listener
{
  public:
    EditHistory(juce::AudioProcessor& processor, PresetManager& presets);
    ~EditHistory() override;

    // The sound and name the window is about to change by a preset load, and the step it made.
    void beginPresetLoad();
    void endPresetLoad();

    bool undo();
    bool redo();
    bool canUndo() const { return manager.canUndo(); }
    bool canRedo() const { return manager.canRedo(); }

    // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo (Cmd on macOS, as the framework maps it).
    bool handleKey(const juce::KeyPress& key);

    // One value the step changed, normalised, by the parameter's index.
    struct Change
    {
        int index;
        float before, after;
    };

    struct Sound
    {
        std::vector<float> values; // normalised, by parameter index
        juce::String name;
    };

  private:
    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int index, bool gestureIsStarting) override;

    Sound currentSound() const;
    void record(const Sound& before, const Sound& after);
    void apply(const std::vector<Change>& changes, bool forwards, const juce::String& name);

    class Step;

    juce::AudioProcessor& processor;
    PresetManager& presets;
    juce::Array<juce::AudioProcessorParameter*> tracked;
    juce::UndoManager manager;
    Sound soundBeforeGesture, soundBeforeLoad;
    int gesturesInProgress = 0;
    bool applying = false;
    // Wheel notches come as one gesture each; a run of them on one knob is one step.
    juce::uint32 gestureStart = 0, lastInstantStepEnd = 0;
    std::vector<int> lastInstantStepIndices;
};

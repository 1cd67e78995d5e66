#pragma once

#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

#include "LevelMeter.h"
#include "PlateReverb.h"
#include "PresetManager.h"

// The plug-in the host creates. Threads: the host's audio thread calls processBlock only; the
// message thread (or the host's calling thread, never concurrently with processBlock) does
// everything else. Shared between them: the parameter atomics and the four level atomics.
// The reverb itself is the engine's PlateReverb; the IR bank it reads is shared with every other
// instance at the same rate.
class AudioPluginAudioProcessor : public juce::AudioProcessor
{
  public:
    // The window the processor opens comes from whoever assembles the plug-in (the format
    // wrappers, a tool, a test), so the processor never depends on the editor; a processor made
    // without one has no window.
    using EditorFactory = juce::AudioProcessorEditor* (*)(AudioPluginAudioProcessor&);
    explicit AudioPluginAudioProcessor(EditorFactory windowFactory = nullptr);
    ~AudioPluginAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    // Only for a host that bypasses without the bypass parameter: the input delayed by the
    // reported latency, so that a bypassed track stays where delay compensation puts it.
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlockBypassed;

    // "Bypass" is the host's bypass too: the format wrappers flag it to hosts (VST3 kIsBypass, the
    // LV2 lv2:enabled port) instead of adding a hard bypass of their own, so the host's bypass
    // button gives the soft, latency-aligned bypass of the plug-in's own.
    juce::AudioProcessorParameter* getBypassParameter() const override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    // How long the output can ring after the input stops: the longest impulse response as the
    // bank holds it at the prepared rate, delayed by the longest pre-delay and modulation delay.
    // Hosts keep processing (and render regions) for this long after the input has gone quiet.
    double getTailLengthSeconds() const override;

    bool hasEditor() const override { return editorFactory != nullptr; }
    juce::AudioProcessorEditor* createEditor() override;

    // One program, which selecting or renaming leaves as it is; presets are the plug-in's own.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int index) override;
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return valueTreeState; }
    PresetManager& getPresetManager() noexcept { return presetManager; }

    // The plate IRs compiled into the module, by plate and decay-time index.
    static const ImpulseResponseBank::ResourceTable& embeddedImpulseResponses();

    // Read-only views of the engine for tests and tools; only the audio thread and the lifecycle
    // calls change it. The bank is the rate's shared one, there once prepared.
    const ImpulseResponseBank& getImpulseResponseBank() const noexcept
    {
        return reverb.impulseResponseBank();
    }
    const PlateSwitcher& getPlateSwitcher() const noexcept { return reverb.plateSwitcher(); }
    const ConvolutionEngine& getConvolutionEngine() const noexcept { return reverb.convolutionEngine(); }

    // Peak levels of the last block in dBFS, for the editor's meters. Before the first block they
    // read the floor: no audio has arrived, so none is shown.
    std::atomic<float> inputLevelLeft{LevelMeter::floorDecibels};
    std::atomic<float> inputLevelRight{LevelMeter::floorDecibels};
    std::atomic<float> outputLevelLeft{LevelMeter::floorDecibels};
    std::atomic<float> outputLevelRight{LevelMeter::floorDecibels};

  private:
    // One parameter's atomic with what a value must be to reach the engine: a host or a saved
    // state can hand the framework NaN or infinity, which it stores as it is; such a value counts
    // as the default, and every value is held within the range (so plate and time stay valid
    // indices).
    struct GuardedValue
    {
        std::atomic<float>* value = nullptr;
        float defaultValue = 0.0f, minimum = 0.0f, maximum = 0.0f;
        float load() const noexcept;
    };

    struct RawParameterValues
    {
        GuardedValue bypass, modulate, drive, width, plate, preDelay, lowpass, highpass, mix, time, inputGain,
            outputGain;
    };

    RawParameterValues fetchRawParameterValues();
    // The twelve parameter values as the audio callback reads them: one atomic load each per block.
    PlateReverb::Parameters readParameters() const noexcept;

    const EditorFactory editorFactory;
    juce::AudioProcessorValueTreeState valueTreeState;
    const RawParameterValues parameterValues;
    PlateReverb reverb;
    PresetManager presetManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioPluginAudioProcessor)
};

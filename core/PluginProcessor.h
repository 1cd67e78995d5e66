#pragma once

#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ConvolutionEngine.h"
#include "engine/DelayLine.h"
#include "engine/ImpulseResponseBank.h"
#include "engine/InputStage.h"
#include "engine/ModulationStage.h"
#include "engine/PlateSwitcher.h"
#include "engine/PreDelayStage.h"
#include "engine/SharedImpulseResponses.h"
#include "engine/SmoothedParameter.h"
#include "engine/StereoSample.h"
#include "engine/ToneFilters.h"
#include "engine/WetRateConverter.h"
#include "presets/PresetManager.h"

// The plug-in the host creates. Threads: the host's audio thread calls processBlock only; the
// message thread (or the host's calling thread, never concurrently with processBlock) does
// everything else. Shared between them: the parameter atomics and the four level atomics.
// About 8 MiB of engine state lives inside the object and the IR bank (about 94 MiB) beside it on
// the heap, so it is always created with new.
class AudioPluginAudioProcessor : public juce::AudioProcessor
{
public:
    AudioPluginAudioProcessor();
    ~AudioPluginAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    // The host's own bypass: the input delayed by the reported latency, so that a bypassed track
    // stays where delay compensation puts it.
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlockBypassed;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return valueTreeState; }
    PresetManager& getPresetManager() noexcept { return presetManager; }

    // The plate IRs compiled into the module, by plate and decay-time index.
    static const ImpulseResponseBank::ResourceTable& embeddedImpulseResponses();

    // Read-only views of the engine for tests and tools; only the audio thread and the
    // lifecycle calls change it.
    // The bank of the rate last prepared (shared with every instance at that rate); prepare first.
    const ImpulseResponseBank& getImpulseResponseBank() const noexcept { return *irBank; }
    const PlateSwitcher& getPlateSwitcher() const noexcept { return plateSwitcher; }
    const ConvolutionEngine& getConvolutionEngine() const noexcept { return convolution; }

    // Peak levels of the last block in dBFS (floor -100), for the editor's meters.
    std::atomic<float> inputLevelLeft{0.0f};
    std::atomic<float> inputLevelRight{0.0f};
    std::atomic<float> outputLevelLeft{0.0f};
    std::atomic<float> outputLevelRight{0.0f};

private:
    // The twelve parameter values as the audio callback reads them: one atomic load each per block.
    struct ParameterSnapshot
    {
        float bypass;
        bool modulate;
        float drive, width, plate, preDelay, lowpass, highpass, mix, time, inputGain, outputGain;
    };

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
    ParameterSnapshot readParameters() const noexcept;
    void setBlockTargets(const ParameterSnapshot& parameters) noexcept;
    void switchImpulseResponseIfChanged(float plateValue, float timeValue) noexcept;
    StereoSample processStereoSample(StereoSample in) noexcept;
    StereoSample processWetSample(StereoSample in) noexcept;
    StereoSample mixWithDry(StereoSample dry, StereoSample wet) noexcept;
    void loadImpulseResponseBank(double sampleRate);

    juce::AudioProcessorValueTreeState valueTreeState;
    const RawParameterValues parameterValues;

    // Smoothers and their initial values decide how the first block after construction sounds:
    // it fades in from the untouched input and the mix starts dry.
    SmoothedParameter inputGainSmoothed{1.0f, 1.0f};
    SmoothedParameter widthSmoothed{0.0f, 0.0f};
    SmoothedParameter driveSmoothed{0.323375f, 0.323375f};
    SmoothedParameter preDelaySmoothed{0.0f, 0.0f};
    SmoothedParameter mixSmoothed{0.0f, 0.0f};
    SmoothedParameter outputGainSmoothed{1.0f, 1.0f};
    SmoothedParameter activeSmoothed{0.0f, 0.0f};

    // The wet chain in signal order. It runs at the rate the bank holds the IRs at: the host's, or
    // from 80 kHz up a half or a quarter of it, through the rate converter.
    ConvolutionEngine convolution;
    PlateSwitcher plateSwitcher;
    ModulationStage modulation;
    InputStage inputStage;
    ToneFilters toneFilters;
    PreDelayStage preDelay;

    WetRateConverter wetRateConverter;
    double engineSampleRate = 0.0;

    // The dry path's delay is the latency the host is told, a whole number of samples.
    StereoDelayLine dryDelay;
    float dryDelaySamples = 0.0f;
    float mixCurveExponent = 0.0f;

    PresetManager presetManager;

    // Taken at prepareToPlay from the bank every instance at the rate shares; null before.
    std::shared_ptr<const ImpulseResponseBank> irBank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioPluginAudioProcessor)
};

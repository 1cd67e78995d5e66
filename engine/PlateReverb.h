#pragma once

#include <memory>

#include "ConvolutionEngine.h"
#include "DelayLine.h"
#include "DryWetMix.h"
#include "ImpulseResponseBank.h"
#include "InputStage.h"
#include "ModulationStage.h"
#include "PlateSwitcher.h"
#include "PreDelayStage.h"
#include "ToneFilters.h"
#include "WetRateConverter.h"

// The whole reverb, from the input pair to the output pair: the plate's convolution, the wet
// chain (modulation, input stage, tone filters, pre-delay) at the rate the IRs are held at, and
// the dry/wet mix, output gain and soft bypass at the host's rate, with the dry path delayed by
// the latency the host is told. The processor reads its parameters, drives this one block at a
// time, and keeps the lifecycle, the saved state and the meters.
// The chain runs a chunk of up to 64 samples at a time, stage after stage: the controls are taken
// once per block and glide per sample only while they move, the element-wise arithmetic runs in
// vector lanes, and the recurrences (filters, smoothers, convolvers) run sample by sample inside
// their stage. A chunk's result does not depend on where the host's blocks begin or end.
// Threads: prepare() and release() from the preparing thread, never while process() runs;
// setParameters(), process() and processBypassed() on the audio thread, where nothing allocates,
// locks or can fail.
class PlateReverb
{
  public:
    // The twelve parameter values of one block, plain and already within their ranges.
    struct Parameters
    {
        float bypass = 0.0f;
        bool modulate = true;
        float drive = 1.0f, width = 1.0f, plate = 2.0f, preDelay = 2.8f, lowpass = 20000.0f, highpass = 20.0f,
              mix = 0.3f, time = 2.0f, inputGain = 0.0f, outputGain = 0.0f;
    };

    // Sets every stage up for the host's rate and takes the rate's shared bank of the given IRs
    // (decoding it if no instance at this rate has); allocates.
    void prepare(const ProcessSpec& spec, const ImpulseResponseBank::ResourceTable& impulseResponses);

    // Empties every stage and gives the convolvers' memory back (the host's releaseResources); the
    // bank and the smoothed controls stay. prepare() makes it ready to run again.
    void release() noexcept;

    // The dry path's delay: 1.5 ms, truncated to whole samples.
    int latencySamples() const noexcept { return latency; }
    static int latencySamplesFor(double sampleRate) noexcept;

    // The block's values: smoothing targets, filter cut-offs, and an IR switch when the plate or
    // time differs from the one playing.
    void setParameters(const Parameters& parameters) noexcept;

    // n samples in place. With one channel, left and right are the same buffer, which keeps the
    // right-hand result.
    void process(float* left, float* right, int numSamples) noexcept;

    // The host's own bypass: the input delayed by the latency, nothing else.
    void processBypassed(float* left, float* right, int numSamples) noexcept;

    // Read-only views for tests and tools. The bank exists once prepared.
    const ImpulseResponseBank& impulseResponseBank() const noexcept { return *irBank; }
    const PlateSwitcher& plateSwitcher() const noexcept { return switcher; }
    const ConvolutionEngine& convolutionEngine() const noexcept { return convolution; }

    // Engine samples per pass through the chain. Host blocks are taken in pieces of as many host
    // samples, or from 80 kHz up of as many as give that many engine samples (up to a limit), so
    // the chain's cost per pass is spread over a whole chunk at every rate.
    static constexpr int chunkSize = StereoDelayLine::maximumBlock;
    static constexpr int maximumHostChunk = WetRateConverter::maximumBlock;

  private:
    void switchImpulseResponseIfChanged(float plateValue, float timeValue) noexcept;
    void processChunk(float* left, float* right, int n) noexcept;
    // The wet chain over n engine-rate samples of `engineInput`; the result is left in `wet`.
    void processWet(const float* inputLeft, const float* inputRight, int n) noexcept;
    void convolveWithLoads(const float* inputLeft, const float* inputRight, int n) noexcept;
    // From 80 kHz up: the host-rate chunk decimated, run through the chain, interpolated back into
    // `hostWet`.
    void processWetThroughRateConverter(const float* left, const float* right, int n) noexcept;
    // The dry path delayed by the latency and mixed with the wet signal, in place.
    void mixWithDry(float* left, float* right, const float* wetLeft, const float* wetRight, int n) noexcept;

    // The wet chain in signal order. It runs at the rate the bank holds the IRs at: the host's, or
    // from 80 kHz up a half or a quarter of it, through the rate converter.
    ConvolutionEngine convolution;
    PlateSwitcher switcher;
    ModulationStage modulation;
    InputStage inputStage;
    ToneFilters toneFilters;
    PreDelayStage preDelay;
    MixStage mixStage;

    WetRateConverter wetRateConverter;
    double engineSampleRate = 0.0;
    int hostChunkSize = chunkSize;

    // The dry path's delay is the latency the host is told, a whole number of samples.
    StereoDelayLine dryDelay;
    int latency = 0;

    // One chunk's signals. Sized for the vector kernels, which work in whole groups of lanes.
    struct ChunkBuffers
    {
        alignas(32) float headLeft[chunkSize];
        alignas(32) float headRight[chunkSize];
        alignas(32) float wetLeft[chunkSize];
        alignas(32) float wetRight[chunkSize];
        alignas(32) float dryLeft[chunkSize];
        alignas(32) float dryRight[chunkSize];
        alignas(32) float engineLeft[chunkSize];
        alignas(32) float engineRight[chunkSize];
        alignas(32) float hostWetLeft[maximumHostChunk];
        alignas(32) float hostWetRight[maximumHostChunk];
    };
    ChunkBuffers buffers{};

    // Taken at prepare() from the bank every instance at the rate shares; null before.
    std::shared_ptr<const ImpulseResponseBank> irBank;
};

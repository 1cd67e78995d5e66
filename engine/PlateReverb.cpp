#include "PlateReverb.h"

#include <algorithm>
#include <cmath>

#include "SharedImpulseResponses.h"

namespace
{
// The dry path is delayed by 1.5 ms to sit with the wet signal; this is the latency hosts compensate.
constexpr double dryDelayMilliseconds = 1.5;
} // namespace

int PlateReverb::latencySamplesFor(double sampleRate) noexcept
{
    return (int)(sampleRate * 0.001 * dryDelayMilliseconds);
}

void PlateReverb::prepare(const ProcessSpec& spec, const ImpulseResponseBank::ResourceTable& impulseResponses)
{
    // From 80 kHz up the wet chain runs at a half or a quarter of the host rate, at the rate the
    // bank holds the IRs at, so every stage is set up for that rate; only the dry path and the mix
    // run at the host's.
    const double sampleRate = spec.sampleRate;
    const int rateFactor = (int)ImpulseResponseBank::ratioForSampleRate(sampleRate);
    engineSampleRate = sampleRate / rateFactor;
    const ProcessSpec engineSpec{engineSampleRate, chunkSize};

    convolution.prepare(engineSpec);
    toneFilters.prepare(engineSpec);
    modulation.prepare(engineSpec);
    preDelay.prepare(engineSpec);
    inputStage.prepare(engineSpec);
    latency = latencySamplesFor(sampleRate);
    dryDelay.prepare({sampleRate, chunkSize}, latency);
    wetRateConverter.prepare(rateFactor);
    hostChunkSize = std::min(chunkSize * rateFactor, maximumHostChunk);

    switcher.forgetSelection();

    // The new bank is taken before the old one is let go: preparing again at the same rate keeps it.
    irBank = SharedImpulseResponses::acquire(impulseResponses, sampleRate);
}

void PlateReverb::release() noexcept
{
    convolution.release();
    toneFilters.reset();
    modulation.reset();
    dryDelay.reset();
    preDelay.reset();
    wetRateConverter.reset();
    switcher.release();
    inputStage.reset();
}

void PlateReverb::setParameters(const Parameters& parameters) noexcept
{
    mixStage.setParameters(parameters.mix, parameters.outputGain, parameters.bypass);
    toneFilters.setParameters(parameters.lowpass, parameters.highpass);
    preDelay.setParameters(parameters.preDelay);
    modulation.setParameters(parameters.modulate);
    inputStage.setParameters(parameters.inputGain, parameters.width, parameters.drive);
    switchImpulseResponseIfChanged(parameters.plate, parameters.time);
}

// The parameters step in whole numbers within their ranges, so truncation gives valid indices.
// Only block starts are compared: a value changed and changed back between two blocks is no switch.
void PlateReverb::switchImpulseResponseIfChanged(float plateValue, float timeValue) noexcept
{
    const int plate = (int)plateValue;
    const int time = (int)timeValue;
    if (irBank == nullptr || !switcher.differsFromCurrent(plate, time))
        return;
    switcher.switchTo(plate, time, irBank->irBankLeft[(size_t)plate][(size_t)time],
                      irBank->irBankRight[(size_t)plate][(size_t)time]);
}

// A partition load due at a sample of the engine's clock is done just before that sample, so loads
// fall on the same samples whatever the host's blocks: the convolvers run the stretches between.
void PlateReverb::convolveWithLoads(const float* inputLeft, const float* inputRight, int n) noexcept
{
    auto& b = buffers;
    auto convolveStretch = [&](int from, int to)
    {
        convolution.convolve(inputLeft + from, inputRight + from, to - from, b.headLeft + from,
                             b.headRight + from, b.wetLeft + from, b.wetRight + from);
    };
    int start = 0;
    for (int i = 0; switcher.isLoading();)
    {
        const int untilLoad = switcher.samplesUntilNextLoad();
        if (untilLoad < 0 || i + untilLoad >= n)
        {
            switcher.skipSamplesWithoutLoads(n - i);
            break;
        }
        switcher.skipSamplesWithoutLoads(untilLoad);
        i += untilLoad;
        convolveStretch(start, i);
        start = i;
        switcher.runLoadPass(1, convolution);
        ++i;
    }
    convolveStretch(start, n);
}

void PlateReverb::processWet(const float* inputLeft, const float* inputRight, int n) noexcept
{
    auto& b = buffers;
    convolveWithLoads(inputLeft, inputRight, n);
    convolution.alignTail(b.wetLeft, b.wetRight, n);
    modulation.process(b.wetLeft, b.wetRight, n);
    inputStage.shape(b.headLeft, b.headRight, b.wetLeft, b.wetRight, n);
    {
        // The input stage's DC blocker feeds the tone filters sample by sample, in one loop.
        auto dcBlocked = inputStage.dcBlocked(b.wetLeft, b.wetRight);
        toneFilters.process(b.wetLeft, b.wetRight, n, dcBlocked);
    }
    preDelay.process(b.wetLeft, b.wetRight, n);
}

// The engine samples a host chunk completes are run through the chain together, a whole chunk of
// them from a host chunk of factor x chunkSize samples; each joins the interpolator's history at
// the host sample that completed it, as one sample at a time would.
void PlateReverb::processWetThroughRateConverter(const float* left, const float* right, int n) noexcept
{
    auto& b = buffers;
    const int completed = wetRateConverter.decimate(left, right, n, b.engineLeft, b.engineRight);
    processWet(b.engineLeft, b.engineRight, completed);
    wetRateConverter.interpolate(b.wetLeft, b.wetRight, b.hostWetLeft, b.hostWetRight, n);
}

// The dry path and the mix, at the host rate, in pieces the delay line takes.
void PlateReverb::mixWithDry(float* left, float* right, const float* wetLeft, const float* wetRight,
                             int n) noexcept
{
    auto& b = buffers;
    for (int start = 0; start < n; start += chunkSize)
    {
        const int piece = std::min(chunkSize, n - start);
        dryDelay.write(left + start, right + start, piece);
        dryDelay.readWhole(latency, b.dryLeft, b.dryRight, piece);
        // With one channel left and right are the same buffer: the right-hand result is kept.
        mixStage.process(b.dryLeft, b.dryRight, wetLeft + start, wetRight + start, left + start,
                         right + start, piece);
    }
}

void PlateReverb::processChunk(float* left, float* right, int n) noexcept
{
    auto& b = buffers;
    if (wetRateConverter.factor() == 1)
    {
        processWet(left, right, n);
        mixWithDry(left, right, b.wetLeft, b.wetRight, n);
        return;
    }
    processWetThroughRateConverter(left, right, n);
    mixWithDry(left, right, b.hostWetLeft, b.hostWetRight, n);
}

void PlateReverb::process(float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += hostChunkSize)
        processChunk(left + start, right + start, std::min(hostChunkSize, numSamples - start));
}

void PlateReverb::processBypassed(float* left, float* right, int numSamples) noexcept
{
    auto& b = buffers;
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min(chunkSize, numSamples - start);
        dryDelay.write(left + start, right + start, n);
        dryDelay.readWhole(latency, b.dryLeft, b.dryRight, n);
        std::copy(b.dryLeft, b.dryLeft + n, left + start);
        std::copy(b.dryRight, b.dryRight + n, right + start);
    }
}

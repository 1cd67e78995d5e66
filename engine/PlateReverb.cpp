#include "engine/PlateReverb.h"

#include <cmath>

#include "engine/DryWetMix.h"
#include "engine/SharedImpulseResponses.h"

namespace
{
// The dry path is delayed by 1.5 ms to sit with the wet signal; this is the latency hosts compensate.
constexpr double dryDelayMilliseconds = 1.5;
} // namespace

int PlateReverb::latencySamplesFor(double sampleRate) noexcept
{
    return (int)(sampleRate * 0.001 * dryDelayMilliseconds);
}

void PlateReverb::prepare(double sampleRate, int, const ImpulseResponseBank::ResourceTable& impulseResponses)
{
    // From 80 kHz up the wet chain runs at a half or a quarter of the host rate, at the rate the
    // bank holds the IRs at, so every stage is set up for that rate; only the dry path and the mix
    // run at the host's.
    const int rateFactor = (int)ImpulseResponseBank::ratioForSampleRate(sampleRate);
    engineSampleRate = sampleRate / rateFactor;

    convolution.resetConvolvers();

    toneFilters.setSampleRate(engineSampleRate);
    modulation.modulationLfo.sampleRate = (float)engineSampleRate;

    prepareOneSecondDelay(modulation.modulationDelay, engineSampleRate);
    prepareOneSecondDelay(convolution.tailAlignmentDelay, engineSampleRate);
    prepareOneSecondDelay(dryDelay, sampleRate);
    prepareOneSecondDelay(preDelay.preDelayLine, engineSampleRate);
    wetRateConverter.prepare(rateFactor);

    latency = latencySamplesFor(sampleRate);
    dryDelaySamples = (float)latency;

    inputStage.prepare(engineSampleRate);
    inputStage.presetSettledStates();

    switcher.forgetSelection();

    // The new bank is taken before the old one is let go: preparing again at the same rate keeps it.
    irBank = SharedImpulseResponses::acquire(impulseResponses, sampleRate);
}

void PlateReverb::reset() noexcept
{
    convolution.release();
    toneFilters.resetStates();
    modulation.modulationLfo.phase = 0.0f;
    modulation.modulationDelay.reset();
    dryDelay.reset();
    preDelay.preDelayLine.reset();
    wetRateConverter.reset();
    switcher.release();
    widthSmoothed.setBoth(0.0f);
    inputStage.reset();
}

void PlateReverb::setParameters(const Parameters& parameters) noexcept
{
    activeSmoothed.target = 1.0f - parameters.bypass;
    mixCurveExponent = 5.0f;
    mixSmoothed.target = parameters.mix;
    toneFilters.setCutoffs(parameters.lowpass, parameters.highpass);
    convolution.setTailAlignment(engineSampleRate);
    preDelaySmoothed.target = (float)(engineSampleRate * 0.001 * parameters.preDelay);
    modulation.setBlockValues(parameters.modulate, engineSampleRate);
    driveSmoothed.target = parameters.drive;
    inputStage.setBlockWeights();
    inputGainSmoothed.target = std::pow(10.0f, parameters.inputGain * 0.05f);
    outputGainSmoothed.target = std::pow(10.0f, parameters.outputGain * 0.05f);
    widthSmoothed.target = parameters.width;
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

// The soft bypass fades toward the dry path, the input delayed by the reported latency, so that
// both ends of the fade line up and a bypassed track sits where the host's compensation puts it.
StereoSample PlateReverb::mixWithDry(StereoSample dry, StereoSample wet) noexcept
{
    const float m = mixSmoothed.next();
    const float gOut = outputGainSmoothed.next();
    const float a = activeSmoothed.next();
    const auto gains = DryWetMix::gainsFor(m, mixCurveExponent, gOut, a);

    return {DryWetMix::mixChannel(gains, dry.left, wet.left),
            DryWetMix::mixChannel(gains, dry.right, wet.right)};
}

// One sample of the wet chain at the engine's rate. A partition load due at this sample of the
// engine's clock is done first, so loads fall on the same samples whatever the host's blocks.
StereoSample PlateReverb::processWetSample(StereoSample in) noexcept
{
    switcher.runLoadPass(1, convolution);
    const auto engine = convolution.process(in.left, in.right);
    const StereoSample modulated = modulation.process(engine.alignedTail);

    const float gIn = inputGainSmoothed.next();
    const float w = widthSmoothed.next();
    const float d = driveSmoothed.next();
    const StereoSample driven = inputStage.process(engine.head, modulated, {gIn, w, d});

    const StereoSample toned = toneFilters.process(driven);
    return preDelay.process(toned, preDelaySmoothed.next());
}

StereoSample PlateReverb::processStereoSample(StereoSample in) noexcept
{
    const StereoSample dry = delayStereo(dryDelay, in, dryDelaySamples);
    if (wetRateConverter.factor() == 1)
        return mixWithDry(dry, processWetSample(in));

    StereoSample engineInput;
    if (wetRateConverter.decimate(in, engineInput))
        wetRateConverter.pushWet(processWetSample(engineInput));
    return mixWithDry(dry, wetRateConverter.interpolate());
}

void PlateReverb::process(float* left, float* right, int numSamples) noexcept
{
    for (int n = 0; n < numSamples; ++n)
    {
        const StereoSample out = processStereoSample({left[n], right[n]});
        // With one channel both writes land in channel 0, which keeps the right-hand result.
        left[n] = out.left;
        right[n] = out.right;
    }
}

void PlateReverb::processBypassed(float* left, float* right, int numSamples) noexcept
{
    for (int n = 0; n < numSamples; ++n)
    {
        const StereoSample out = delayStereo(dryDelay, {left[n], right[n]}, dryDelaySamples);
        left[n] = out.left;
        right[n] = out.right;
    }
}

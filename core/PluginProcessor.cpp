#include "core/PluginProcessor.h"

#include <algorithm>
#include <cmath>

#include "core/Parameters.h"
#include "engine/DryWetMix.h"
#include "engine/LevelMeter.h"
#include "resources/BinaryData.h"

namespace
{
// The dry path is delayed by 1.5 ms to sit with the wet signal; this is the latency hosts compensate.
constexpr double dryDelayMilliseconds = 1.5;

int latencySamplesFor(double sampleRate) { return (int)(sampleRate * 0.001 * dryDelayMilliseconds); }

constexpr ImpulseResponseBank::Resource resource(const char* data, int size) { return {data, size}; }
} // namespace

const ImpulseResponseBank::ResourceTable& AudioPluginAudioProcessor::embeddedImpulseResponses()
{
    // Rows: Black, Drum, EMT, Open Large, Stretched - Black; columns: 1, 2, 2.5, 3, 4, 6, 8 seconds.
    // The EMT 3-second slot takes the revised recording; the first one is carried but unused.
    static const ImpulseResponseBank::ResourceTable table{{
        {{resource(BinaryData::Black_1_sec_wav, BinaryData::Black_1_sec_wavSize),
          resource(BinaryData::Black_2_sec_wav, BinaryData::Black_2_sec_wavSize),
          resource(BinaryData::Black_2_5_sec_wav, BinaryData::Black_2_5_sec_wavSize),
          resource(BinaryData::Black_3_sec_wav, BinaryData::Black_3_sec_wavSize),
          resource(BinaryData::Black_4_sec_wav, BinaryData::Black_4_sec_wavSize),
          resource(BinaryData::Black_6_sec_wav, BinaryData::Black_6_sec_wavSize),
          resource(BinaryData::Black_8_sec_wav, BinaryData::Black_8_sec_wavSize)}},
        {{resource(BinaryData::Drum_1_sec_wav, BinaryData::Drum_1_sec_wavSize),
          resource(BinaryData::Drum_2_sec_wav, BinaryData::Drum_2_sec_wavSize),
          resource(BinaryData::Drum_2_5_sec_wav, BinaryData::Drum_2_5_sec_wavSize),
          resource(BinaryData::Drum_3_sec_wav, BinaryData::Drum_3_sec_wavSize),
          resource(BinaryData::Drum_4_sec_wav, BinaryData::Drum_4_sec_wavSize),
          resource(BinaryData::Drum_6_sec_wav, BinaryData::Drum_6_sec_wavSize),
          resource(BinaryData::Drum_8_sec_wav, BinaryData::Drum_8_sec_wavSize)}},
        {{resource(BinaryData::EMT_1_sec_wav, BinaryData::EMT_1_sec_wavSize),
          resource(BinaryData::EMT_2_sec_wav, BinaryData::EMT_2_sec_wavSize),
          resource(BinaryData::EMT_2_5_sec_wav, BinaryData::EMT_2_5_sec_wavSize),
          resource(BinaryData::EMT_3_sec_V3_wav, BinaryData::EMT_3_sec_V3_wavSize),
          resource(BinaryData::EMT_4_sec_wav, BinaryData::EMT_4_sec_wavSize),
          resource(BinaryData::EMT_6_sec_wav, BinaryData::EMT_6_sec_wavSize),
          resource(BinaryData::EMT_8_sec_wav, BinaryData::EMT_8_sec_wavSize)}},
        {{resource(BinaryData::Open_Large_1_sec_wav, BinaryData::Open_Large_1_sec_wavSize),
          resource(BinaryData::Open_Large_2_sec_wav, BinaryData::Open_Large_2_sec_wavSize),
          resource(BinaryData::Open_Large_2_5_sec_wav, BinaryData::Open_Large_2_5_sec_wavSize),
          resource(BinaryData::Open_Large_3_sec_wav, BinaryData::Open_Large_3_sec_wavSize),
          resource(BinaryData::Open_Large_4_sec_wav, BinaryData::Open_Large_4_sec_wavSize),
          resource(BinaryData::Open_Large_6_sec_wav, BinaryData::Open_Large_6_sec_wavSize),
          resource(BinaryData::Open_Large_8_sec_wav, BinaryData::Open_Large_8_sec_wavSize)}},
        {{resource(BinaryData::Stretched__Black_1_sec_wav, BinaryData::Stretched__Black_1_sec_wavSize),
          resource(BinaryData::Stretched__Black_2_sec_wav, BinaryData::Stretched__Black_2_sec_wavSize),
          resource(BinaryData::Stretched__Black_2_5_sec_wav, BinaryData::Stretched__Black_2_5_sec_wavSize),
          resource(BinaryData::Stretched__Black_3_sec_wav, BinaryData::Stretched__Black_3_sec_wavSize),
          resource(BinaryData::Stretched__Black_4_sec_wav, BinaryData::Stretched__Black_4_sec_wavSize),
          resource(BinaryData::Stretched__Black_6_sec_wav, BinaryData::Stretched__Black_6_sec_wavSize),
          resource(BinaryData::Stretched__Black_8_sec_wav, BinaryData::Stretched__Black_8_sec_wavSize)}}
    }};
    return table;
}

AudioPluginAudioProcessor::AudioPluginAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState(*this, nullptr, Parameters::treeType, Parameters::createLayout()),
      parameterValues(fetchRawParameterValues()),
      presetManager(valueTreeState)
{
}

AudioPluginAudioProcessor::~AudioPluginAudioProcessor() = default;

AudioPluginAudioProcessor::RawParameterValues AudioPluginAudioProcessor::fetchRawParameterValues()
{
    namespace Id = ParameterIds;
    auto guarded = [this](const juce::String& id) {
        auto* parameter = valueTreeState.getParameter(id);
        const auto& range = valueTreeState.getParameterRange(id);
        return GuardedValue{valueTreeState.getRawParameterValue(id),
                            range.convertFrom0to1(parameter->getDefaultValue()), range.start, range.end};
    };
    return {guarded(Id::bypass),   guarded(Id::modulate), guarded(Id::drive),     guarded(Id::width),
            guarded(Id::plate),    guarded(Id::preDelay), guarded(Id::lowpass),   guarded(Id::highpass),
            guarded(Id::mix),      guarded(Id::time),     guarded(Id::inputGain), guarded(Id::outputGain)};
}

float AudioPluginAudioProcessor::GuardedValue::load() const noexcept
{
    const float v = value->load();
    if (!std::isfinite(v))
        return defaultValue;
    return std::clamp(v, minimum, maximum);
}

void AudioPluginAudioProcessor::prepareToPlay(double sampleRate, int)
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

    const int latency = latencySamplesFor(sampleRate);
    setLatencySamples(latency);
    dryDelaySamples = (float)latency;

    inputStage.prepare(engineSampleRate);
    inputStage.presetSettledStates();

    plateSwitcher.forgetSelection();

    loadImpulseResponseBank(sampleRate);
}

void AudioPluginAudioProcessor::loadImpulseResponseBank(double sampleRate)
{
    // The new bank is taken before the old one is let go: preparing again at the same rate keeps it.
    irBank = SharedImpulseResponses::acquire(embeddedImpulseResponses(), sampleRate);
}

void AudioPluginAudioProcessor::releaseResources()
{
    convolution.release();
    toneFilters.lowpassFilter.resetStates();
    toneFilters.highpassFilter.resetStates();
    modulation.modulationLfo.phase = 0.0f;
    modulation.modulationDelay.reset();
    dryDelay.reset();
    preDelay.preDelayLine.reset();
    wetRateConverter.reset();
    plateSwitcher.release();
    widthSmoothed.setBoth(0.0f);
    inputStage.reset();
}

AudioPluginAudioProcessor::ParameterSnapshot AudioPluginAudioProcessor::readParameters() const noexcept
{
    const auto& p = parameterValues;
    return {p.bypass.load(),  p.modulate.load() != 0.0f, p.drive.load(),
            p.width.load(),   p.plate.load(),            p.preDelay.load(),
            p.lowpass.load(), p.highpass.load(),         p.mix.load(),
            p.time.load(),    p.inputGain.load(),        p.outputGain.load()};
}

void AudioPluginAudioProcessor::setBlockTargets(const ParameterSnapshot& parameters) noexcept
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
}

// The parameters step in whole numbers, so truncation gives valid indices. Only block starts are
// compared: a value changed and changed back between two blocks is no switch.
void AudioPluginAudioProcessor::switchImpulseResponseIfChanged(float plateValue, float timeValue) noexcept
{
    const int plate = (int)plateValue;
    const int time = (int)timeValue;
    if (irBank == nullptr || !plateSwitcher.differsFromCurrent(plate, time))
        return;
    plateSwitcher.switchTo(plate, time, irBank->irBankLeft[(size_t)plate][(size_t)time],
                           irBank->irBankRight[(size_t)plate][(size_t)time]);
}

// The soft bypass fades toward the dry path, the input delayed by the reported latency, so that
// both ends of the fade line up and a bypassed track sits where the host's compensation puts it.
StereoSample AudioPluginAudioProcessor::mixWithDry(StereoSample dry, StereoSample wet) noexcept
{
    const float m = mixSmoothed.next();
    const float gOut = outputGainSmoothed.next();
    const float a = activeSmoothed.next();
    const auto gains = DryWetMix::gainsFor(m, mixCurveExponent, gOut, a);

    return {DryWetMix::mixChannel(gains, dry.left, wet.left), DryWetMix::mixChannel(gains, dry.right, wet.right)};
}

// One sample of the wet chain at the engine's rate. A partition load due at this sample of the
// engine's clock is done first, so loads fall on the same samples whatever the host's blocks.
StereoSample AudioPluginAudioProcessor::processWetSample(StereoSample in) noexcept
{
    plateSwitcher.runLoadPass(1, convolution);
    const auto engine = convolution.process(in.left, in.right);
    const StereoSample modulated = modulation.process(engine.alignedTail);

    const float gIn = inputGainSmoothed.next();
    const float w = widthSmoothed.next();
    const float d = driveSmoothed.next();
    const StereoSample driven = inputStage.process(engine.head, modulated, {gIn, w, d});

    const StereoSample toned = toneFilters.process(driven);
    return preDelay.process(toned, preDelaySmoothed.next());
}

StereoSample AudioPluginAudioProcessor::processStereoSample(StereoSample in) noexcept
{
    const StereoSample dry = delayStereo(dryDelay, in, dryDelaySamples);
    if (wetRateConverter.factor() == 1)
        return mixWithDry(dry, processWetSample(in));

    StereoSample engineInput;
    if (wetRateConverter.decimate(in, engineInput))
        wetRateConverter.pushWet(processWetSample(engineInput));
    return mixWithDry(dry, wetRateConverter.interpolate());
}

void AudioPluginAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Decaying states flush to zero instead of lingering as subnormal numbers, which cost many
    // times a normal operation; the host's floating-point mode is restored on return.
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const int rightChannel = buffer.getNumChannels() > 1 ? 1 : 0;

    const auto parameters = readParameters();
    setBlockTargets(parameters);
    switchImpulseResponseIfChanged(parameters.plate, parameters.time);

    LevelMeter::publish(buffer, numSamples, inputLevelLeft, inputLevelRight);

    float* left = buffer.getWritePointer(0);
    float* right = buffer.getWritePointer(rightChannel);
    for (int n = 0; n < numSamples; ++n)
    {
        const StereoSample out = processStereoSample({left[n], right[n]});
        // With one channel both writes land in channel 0, which keeps the right-hand result.
        left[n] = out.left;
        right[n] = out.right;
    }

    LevelMeter::publish(buffer, numSamples, outputLevelLeft, outputLevelRight);
}

void AudioPluginAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const int rightChannel = buffer.getNumChannels() > 1 ? 1 : 0;

    LevelMeter::publish(buffer, numSamples, inputLevelLeft, inputLevelRight);

    float* left = buffer.getWritePointer(0);
    float* right = buffer.getWritePointer(rightChannel);
    for (int n = 0; n < numSamples; ++n)
    {
        const StereoSample out = delayStereo(dryDelay, {left[n], right[n]}, dryDelaySamples);
        left[n] = out.left;
        right[n] = out.right;
    }

    LevelMeter::publish(buffer, numSamples, outputLevelLeft, outputLevelRight);
}

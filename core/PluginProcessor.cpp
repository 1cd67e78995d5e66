#include "core/PluginProcessor.h"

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
    auto raw = [this](const juce::String& id) { return valueTreeState.getRawParameterValue(id); };
    return {raw(Id::bypass),   raw(Id::modulate), raw(Id::drive), raw(Id::width),
            raw(Id::plate),    raw(Id::preDelay), raw(Id::lowpass), raw(Id::highpass),
            raw(Id::mix),      raw(Id::time),     raw(Id::inputGain), raw(Id::outputGain)};
}

void AudioPluginAudioProcessor::prepareToPlay(double sampleRate, int)
{
    convolution.resetConvolvers();

    toneFilters.setSampleRate(sampleRate);
    modulation.modulationLfo.sampleRate = (float)sampleRate;

    prepareOneSecondDelay(modulation.modulationDelay, sampleRate);
    prepareOneSecondDelay(convolution.tailAlignmentDelay, sampleRate);
    prepareOneSecondDelay(dryDelay, sampleRate);
    prepareOneSecondDelay(preDelay.preDelayLine, sampleRate);

    setLatencySamples(latencySamplesFor(sampleRate));

    inputStage.prepare(sampleRate);
    convolution.antiAliasInput.prepare(sampleRate);
    toneFilters.antiAliasOutput.prepare(sampleRate);
    inputStage.presetSettledStates();

    plateSwitcher.forgetSelection();

    loadImpulseResponseBank(sampleRate);
}

void AudioPluginAudioProcessor::loadImpulseResponseBank(double sampleRate)
{
    irBank.loadImpulseResponseBank(embeddedImpulseResponses(), sampleRate);
}

void AudioPluginAudioProcessor::releaseResources()
{
    convolution.resetConvolvers();
    toneFilters.lowpassFilter.resetStates();
    toneFilters.highpassFilter.resetStates();
    modulation.modulationLfo.phase = 0.0f;
    modulation.modulationDelay.reset();
    convolution.tailAlignmentDelay.reset();
    dryDelay.reset();
    preDelay.preDelayLine.reset();
    plateSwitcher.forgetSelection();
    widthSmoothed.setBoth(0.0f);
    convolution.antiAliasInput.resetStates();
    toneFilters.antiAliasOutput.resetStates();
    convolution.headPhaseCounter = 0;
    plateSwitcher.partitionLoadCounter = 0;
    inputStage.reset();
}

AudioPluginAudioProcessor::ParameterSnapshot AudioPluginAudioProcessor::readParameters() const noexcept
{
    const auto& p = parameterValues;
    return {p.bypass->load(),  p.modulate->load() != 0.0f, p.drive->load(),
            p.width->load(),   p.plate->load(),            p.preDelay->load(),
            p.lowpass->load(), p.highpass->load(),         p.mix->load(),
            p.time->load(),    p.inputGain->load(),        p.outputGain->load()};
}

void AudioPluginAudioProcessor::setBlockTargets(const ParameterSnapshot& parameters, double sampleRate) noexcept
{
    activeSmoothed.target = 1.0f - parameters.bypass;
    mixCurveExponent = 5.0f;
    mixSmoothed.target = parameters.mix;
    toneFilters.setCutoffs(parameters.lowpass, parameters.highpass);
    convolution.setTailAlignment(sampleRate);
    dryDelaySamples = (float)(sampleRate * 0.001 * dryDelayMilliseconds);
    preDelaySmoothed.target = (float)(sampleRate * 0.001 * parameters.preDelay);
    modulation.setBlockValues(parameters.modulate, sampleRate);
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
    if (!plateSwitcher.differsFromCurrent(plate, time))
        return;
    plateSwitcher.switchTo(plate, time, irBank.irBankLeft[(size_t)plate][(size_t)time],
                           irBank.irBankRight[(size_t)plate][(size_t)time]);
}

StereoSample AudioPluginAudioProcessor::mixWithDry(StereoSample in, StereoSample wet) noexcept
{
    const StereoSample dry = delayStereo(dryDelay, in, dryDelaySamples);

    const float m = mixSmoothed.next();
    const float gOut = outputGainSmoothed.next();
    const float a = activeSmoothed.next();
    const auto gains = DryWetMix::gainsFor(m, mixCurveExponent, gOut, a);

    return {DryWetMix::mixChannel(gains, dry.left, wet.left, in.left),
            DryWetMix::mixChannel(gains, dry.right, wet.right, in.right)};
}

StereoSample AudioPluginAudioProcessor::processStereoSample(StereoSample in) noexcept
{
    const double ratio = irBank.sampleRateRatio;
    const auto engine = convolution.process(in.left, in.right, ratio);
    const StereoSample modulated = modulation.process(engine.alignedTail);

    const float gIn = inputGainSmoothed.next();
    const float w = widthSmoothed.next();
    const float d = driveSmoothed.next();
    const StereoSample driven = inputStage.process(engine.head, modulated, {gIn, w, d});

    const StereoSample toned = toneFilters.process(driven, ratio);
    const StereoSample wet = preDelay.process(toned, preDelaySmoothed.next());
    return mixWithDry(in, wet);
}

void AudioPluginAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    const int rightChannel = buffer.getNumChannels() > 1 ? 1 : 0;

    const auto parameters = readParameters();
    setBlockTargets(parameters, getSampleRate());
    switchImpulseResponseIfChanged(parameters.plate, parameters.time);

    LevelMeter::publish(buffer, numSamples, inputLevelLeft, inputLevelRight);

    plateSwitcher.runLoadPass(numSamples, convolution);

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

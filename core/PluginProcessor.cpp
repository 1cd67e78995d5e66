#include "core/PluginProcessor.h"

#include <algorithm>
#include <cmath>

#include "core/Parameters.h"
#include "engine/LevelMeter.h"
#include "resources/BinaryData.h"

namespace
{
constexpr ImpulseResponseBank::Resource resource(const char* data, int size)
{
    return {data, size};
}
} // namespace

const ImpulseResponseBank::ResourceTable& AudioPluginAudioProcessor::embeddedImpulseResponses()
{
    // Rows: Black, Drum, EMT, Open Large, Stretched - Black; columns: 1, 2, 2.5, 3, 4, 6, 8 seconds.
    // The EMT 3-second slot takes the revised recording; the first one is carried but unused.
    static const ImpulseResponseBank::ResourceTable table{
        {{{resource(BinaryData::Black_1_sec_wav, BinaryData::Black_1_sec_wavSize),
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
           resource(BinaryData::Stretched__Black_8_sec_wav, BinaryData::Stretched__Black_8_sec_wavSize)}}}};
    return table;
}

AudioPluginAudioProcessor::AudioPluginAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState(*this, nullptr, Parameters::treeType, Parameters::createLayout()),
      parameterValues(fetchRawParameterValues()), presetManager(valueTreeState)
{
}

AudioPluginAudioProcessor::~AudioPluginAudioProcessor() = default;

AudioPluginAudioProcessor::RawParameterValues AudioPluginAudioProcessor::fetchRawParameterValues()
{
    namespace Id = ParameterIds;
    auto guarded = [this](const juce::String& id)
    {
        auto* parameter = valueTreeState.getParameter(id);
        const auto& range = valueTreeState.getParameterRange(id);
        return GuardedValue{valueTreeState.getRawParameterValue(id),
                            range.convertFrom0to1(parameter->getDefaultValue()), range.start, range.end};
    };
    return {guarded(Id::bypass), guarded(Id::modulate), guarded(Id::drive),     guarded(Id::width),
            guarded(Id::plate),  guarded(Id::preDelay), guarded(Id::lowpass),   guarded(Id::highpass),
            guarded(Id::mix),    guarded(Id::time),     guarded(Id::inputGain), guarded(Id::outputGain)};
}

float AudioPluginAudioProcessor::GuardedValue::load() const noexcept
{
    const float v = value->load();
    if (!std::isfinite(v))
        return defaultValue;
    return std::clamp(v, minimum, maximum);
}

void AudioPluginAudioProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    reverb.prepare(sampleRate, maximumExpectedSamplesPerBlock, embeddedImpulseResponses());
    setLatencySamples(reverb.latencySamples());
}

void AudioPluginAudioProcessor::releaseResources()
{
    reverb.reset();
}

PlateReverb::Parameters AudioPluginAudioProcessor::readParameters() const noexcept
{
    const auto& p = parameterValues;
    PlateReverb::Parameters values;
    values.bypass = p.bypass.load();
    values.modulate = p.modulate.load() != 0.0f;
    values.drive = p.drive.load();
    values.width = p.width.load();
    values.plate = p.plate.load();
    values.preDelay = p.preDelay.load();
    values.lowpass = p.lowpass.load();
    values.highpass = p.highpass.load();
    values.mix = p.mix.load();
    values.time = p.time.load();
    values.inputGain = p.inputGain.load();
    values.outputGain = p.outputGain.load();
    return values;
}

void AudioPluginAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Decaying states flush to zero instead of lingering as subnormal numbers, which cost many
    // times a normal operation; the host's floating-point mode is restored on return.
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const int rightChannel = buffer.getNumChannels() > 1 ? 1 : 0;

    reverb.setParameters(readParameters());

    LevelMeter::publish(buffer, numSamples, inputLevelLeft, inputLevelRight);
    reverb.process(buffer.getWritePointer(0), buffer.getWritePointer(rightChannel), numSamples);
    LevelMeter::publish(buffer, numSamples, outputLevelLeft, outputLevelRight);
}

void AudioPluginAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const int rightChannel = buffer.getNumChannels() > 1 ? 1 : 0;

    LevelMeter::publish(buffer, numSamples, inputLevelLeft, inputLevelRight);
    reverb.processBypassed(buffer.getWritePointer(0), buffer.getWritePointer(rightChannel), numSamples);
    LevelMeter::publish(buffer, numSamples, outputLevelLeft, outputLevelRight);
}

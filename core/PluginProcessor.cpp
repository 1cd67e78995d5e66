/*
 * Connects the host's calls to the reverb engine: preparing it, feeding it parameters and audio,
 * and reporting latency, tail length and the bypass parameter. prepareToPlay hands the engine the
 * embedded impulse responses and must run before audio does. Each processBlock then reads the
 * guarded parameter values, passes them on, and lets the engine work on the buffer in place
 * between two level readings. The parameter atomics belong to valueTreeState and are looked up
 * once at construction, so the audio callback needs no search by ID.
 */
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

#include "BinaryData.h"
#include "ImpulseResponseFiles.h"
#include "LevelMeter.h"
#include "ModulationStage.h"
#include "Parameters.h"

namespace
{
// bankFilesFromTheCatalogue indexes the table by each file's plate and decay time with no range
// check, so the counts have to agree at compile time.
static_assert(ImpulseResponseFiles::plateCount == ImpulseResponseBank::numPlates &&
                  ImpulseResponseFiles::decayTimeCount == ImpulseResponseBank::numTimes,
              "the bank has a slot for every plate and decay time of resources/ImpulseResponses.cmake");

// The table's bank files, read in place from the resource catalogue. Spare files stay out; the
// table has exactly one bank file per plate and decay time.
ImpulseResponseBank::ResourceTable bankFilesFromTheCatalogue()
{
    ImpulseResponseBank::ResourceTable table{};
    for (const auto& file : ImpulseResponseFiles::files)
        if (file.inBank)
        {
            // findResourceByFileName writes the size through the reference as it returns the
            // pointer, so both land in the same slot.
            auto& slot = table[(size_t)file.plate][(size_t)file.decayTime];
            slot.data = BinaryData::findResourceByFileName(file.name, slot.size);
            jassert(slot.data != nullptr);
        }
    return table;
}
// The length of the longest impulse response of the bank, as its file holds it.
double longestImpulseResponseSeconds(const ImpulseResponseBank::ResourceTable& table)
{
    // A file that findPcmStereo24 refuses, or one without a positive rate, is passed over; if none
    // qualifies the result is 0.
    double longest = 0.0;
    for (const auto& plate : table)
        for (const auto& file : plate)
        {
            ImpulseResponseBank::PcmStereo24 pcm;
            if (ImpulseResponseBank::findPcmStereo24(file.data, (size_t)file.size, pcm) &&
                pcm.sampleRate > 0.0)
                longest = std::max(longest, pcm.numFrames / pcm.sampleRate);
        }
    return longest;
}

// The modulation's longest delay of the tail: its centre plus the oscillator's full swing.
double longestModulationDelaySeconds()
{
    // Both terms are delays in samples at this rate, so the division gives seconds.
    constexpr double rate = 48000.0;
    return ((double)ModulationStage::centreDelayFor((float)rate) +
            (double)ModulationLfo::depthForSampleRate(rate)) /
           rate;
}
} // namespace

const ImpulseResponseBank::ResourceTable& AudioPluginAudioProcessor::embeddedImpulseResponses()
{
    // Built on the first call and shared by all instances; should two threads arrive together, the
    // language makes one wait for the other.
    static const ImpulseResponseBank::ResourceTable table = bankFilesFromTheCatalogue();
    return table;
}

// Members initialise in their declared order: valueTreeState has to exist before
// fetchRawParameterValues searches it and before presetManager takes it. The engine stays
// unprepared until prepareToPlay.
AudioPluginAudioProcessor::AudioPluginAudioProcessor(EditorFactory windowFactory)
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      editorFactory(windowFactory),
      valueTreeState(*this, nullptr, Parameters::treeType, Parameters::createLayout()),
      parameterValues(fetchRawParameterValues()), presetManager(valueTreeState)
{
}

AudioPluginAudioProcessor::~AudioPluginAudioProcessor() = default;

juce::AudioProcessorParameter* AudioPluginAudioProcessor::getBypassParameter() const
{
    return valueTreeState.getParameter(ParameterIds::bypass);
}

double AudioPluginAudioProcessor::getTailLengthSeconds() const
{
    // The files are scanned once, as their lengths do not change at run time.
    static const double longestFileSeconds = longestImpulseResponseSeconds(embeddedImpulseResponses());
    // Once prepared, the bank's slots hold at most irSlotLength samples at the rate the bank keeps
    // the IRs at, so longer files are cut there.
    double irSeconds = longestFileSeconds;
    // The IRs are kept at rate / ratio, so a slot lasts irSlotLength * ratio / rate seconds; a
    // ratio of 2 at 96 kHz would count its samples at 48 kHz. Before the first prepare the rate is
    // 0 and the full file length stands.
    if (const double rate = getSampleRate(); rate > 0.0)
        irSeconds = std::min(irSeconds, irSlotLength * ImpulseResponseBank::ratioForSampleRate(rate) / rate);
    // This takes the end of the range, 500 ms or 0.5 s, instead of the current setting, so turning
    // Pre Delay does not alter the reported tail.
    const double preDelaySeconds = valueTreeState.getParameterRange(ParameterIds::preDelay).end * 0.001;
    return irSeconds + preDelaySeconds + longestModulationDelaySeconds();
}

// The list fills the struct by position and all fields share one type, so an order that differs
// from RawParameterValues would compile and silently mix up parameters.
AudioPluginAudioProcessor::RawParameterValues AudioPluginAudioProcessor::fetchRawParameterValues()
{
    namespace Id = ParameterIds;
    auto guarded = [this](const juce::String& id)
    {
        auto* parameter = valueTreeState.getParameter(id);
        const auto& range = valueTreeState.getParameterRange(id);
        // getDefaultValue is normalised to 0..1 and has to be converted back: Pre Delay's default
        // becomes 2.8 ms again.
        return GuardedValue{valueTreeState.getRawParameterValue(id),
                            range.convertFrom0to1(parameter->getDefaultValue()), range.start, range.end};
    };
    return {guarded(Id::bypass), guarded(Id::modulate), guarded(Id::drive),     guarded(Id::width),
            guarded(Id::plate),  guarded(Id::preDelay), guarded(Id::lowpass),   guarded(Id::highpass),
            guarded(Id::mix),    guarded(Id::time),     guarded(Id::inputGain), guarded(Id::outputGain)};
}

float AudioPluginAudioProcessor::GuardedValue::load() const noexcept
{
    // One load into a local, so that the check and the clamp judge the same value even if another
    // thread writes in between.
    const float v = value->load();
    // The clamp alone would let NaN through, as its comparisons are false for NaN. Infinity gives
    // the default too, not an end of the range.
    if (!std::isfinite(v))
        return defaultValue;
    return std::clamp(v, minimum, maximum);
}

void AudioPluginAudioProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    reverb.prepare({sampleRate, maximumExpectedSamplesPerBlock}, embeddedImpulseResponses());
    // Asked for only after prepare, so the host gets the figure that belongs to this rate and
    // block size.
    setLatencySamples(reverb.latencySamples());
}

void AudioPluginAudioProcessor::releaseResources()
{
    reverb.release();
}

PlateReverb::Parameters AudioPluginAudioProcessor::readParameters() const noexcept
{
    const auto& p = parameterValues;
    PlateReverb::Parameters values;
    values.bypass = p.bypass.load();
    // Modulate becomes a switch, on for anything but 0, while bypass is passed on as a number.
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
    // With one channel both pointers name channel 0, so the engine receives the same memory as
    // left and right.
    const int rightChannel = buffer.getNumChannels() > 1 ? 1 : 0;

    reverb.setParameters(readParameters());

    // The input is measured first because process overwrites it in place.
    LevelMeter::publish(buffer, numSamples, inputLevelLeft, inputLevelRight);
    reverb.process(buffer.getWritePointer(0), buffer.getWritePointer(rightChannel), numSamples);
    LevelMeter::publish(buffer, numSamples, outputLevelLeft, outputLevelRight);
}

// No parameters are handed over here, but both level readings still run, so the meters stay live
// during a host bypass.
void AudioPluginAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const int rightChannel = buffer.getNumChannels() > 1 ? 1 : 0;

    LevelMeter::publish(buffer, numSamples, inputLevelLeft, inputLevelRight);
    reverb.processBypassed(buffer.getWritePointer(0), buffer.getWritePointer(rightChannel), numSamples);
    LevelMeter::publish(buffer, numSamples, outputLevelLeft, outputLevelRight);
}

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

#include "WindowsModule.h"
#include "tests/hosting/HostExpectations.h"

// The Windows module driven through the framework's VST3 hosting, as a Windows host drives it.
namespace
{
using WindowsModule::load;

namespace Expected = HostExpectations;

std::unique_ptr<juce::AudioFormatReader> readWav(const juce::File& file)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader>(
        wav.createReaderFor(file.createInputStream().release(), true));
}

// The framing of the Linux build's corvane-render: blocks of 512, silence first until the
// impulse response is loaded (its pre-roll, rounded up to whole blocks), then the input followed
// by silence for the tail, the first `latency` samples of output dropped.
constexpr int renderBlockSize = 512;
constexpr int renderPrerollSamples = 106382 + 4096;

juce::AudioBuffer<float> renderLikeTheLinuxRenderer(juce::AudioPluginInstance& instance,
                                                    juce::AudioFormatReader& input, juce::int64 outputLength)
{
    const int channels = (int)input.numChannels;
    instance.prepareToPlay(input.sampleRate, renderBlockSize);
    const int latency = instance.getLatencySamples();

    juce::AudioBuffer<float> block(channels, renderBlockSize);
    juce::MidiBuffer midi;
    for (int done = 0; done < renderPrerollSamples; done += renderBlockSize)
    {
        block.clear();
        instance.processBlock(block, midi);
    }

    juce::AudioBuffer<float> output(channels, (int)outputLength);
    juce::int64 readPosition = 0, written = 0, toSkip = latency;
    while (written < outputLength)
    {
        block.clear();
        const auto available =
            std::clamp<juce::int64>(input.lengthInSamples - readPosition, 0, renderBlockSize);
        if (available > 0)
            input.read(&block, 0, (int)available, readPosition, true, channels > 1);
        readPosition += renderBlockSize;
        instance.processBlock(block, midi);

        const int skip = (int)std::min<juce::int64>(toSkip, renderBlockSize);
        toSkip -= skip;
        const int count = (int)std::min<juce::int64>(renderBlockSize - skip, outputLength - written);
        for (int c = 0; c < channels; ++c)
            output.copyFrom(c, (int)written, block, c, skip, count);
        written += count;
    }
    instance.releaseResources();
    return output;
}
} // namespace

TEST(WindowsVst3Host, SeesIdentityParametersAndThePluginsBypassAsItsBypass)
{
    juce::PluginDescription description;
    auto instance = load(48000.0, 512, &description);
    ASSERT_NE(instance, nullptr);

    EXPECT_EQ(description.name, Expected::pluginName);
    EXPECT_EQ(description.manufacturerName, Expected::vendor);
    EXPECT_EQ(description.version, Expected::version);
    EXPECT_EQ(description.category, Expected::category);
    EXPECT_FALSE(description.isInstrument);
    EXPECT_EQ(description.numInputChannels, Expected::inputChannels);
    EXPECT_EQ(description.numOutputChannels, Expected::outputChannels);

    const auto& parameters = instance->getParameters();
    ASSERT_EQ(parameters.size(), Expected::vst3ParameterCount);
    for (int i = 0; i < Expected::parameterCount; ++i)
    {
        const auto& id = Expected::parameterIds[i];
        SCOPED_TRACE(id);
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameters[i]);
        ASSERT_NE(hosted, nullptr);
        EXPECT_EQ(hosted->getName(1024), id);
        EXPECT_EQ(hosted->getParameterID(), juce::String(Expected::vst3ParameterId(id)));
    }
    // The framework's host takes the parameter flagged kIsBypass as the host's bypass; the wrapper
    // adds none of its own.
    EXPECT_EQ(instance->getBypassParameter(), parameters[Expected::bypassIndex]);

    EXPECT_EQ(instance->getNumPrograms(), 0);
    EXPECT_FALSE(instance->acceptsMidi());
    EXPECT_FALSE(instance->producesMidi());
    EXPECT_TRUE(instance->hasEditor());

    // 1.5 ms of dry delay, reported when prepared and delivered to the host on the message thread.
    for (const double rate : {48000.0, 44100.0, 96000.0})
    {
        const int latency = Expected::latencySamplesAt(rate);
        instance->prepareToPlay(rate, 512);
        for (int wait = 0; wait < 50 && instance->getLatencySamples() != latency; ++wait)
            WindowsModule::pump(20);
        EXPECT_EQ(instance->getLatencySamples(), latency) << rate;
        instance->releaseResources();
    }
}

TEST(WindowsVst3Host, ParameterTextsAsTheHostShowsThem)
{
    auto instance = load(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    const auto& parameters = instance->getParameters();
    ASSERT_GE(parameters.size(), Expected::parameterCount);

    for (int i = 0; i < Expected::parameterCount; ++i)
        EXPECT_EQ(parameters[i]->getText(parameters[i]->getDefaultValue(), 1024), Expected::defaultTexts[i])
            << Expected::parameterIds[i];
    for (const auto& c : Expected::parameterTexts)
        EXPECT_EQ(parameters[c.index]->getText(c.normalised, 1024), c.text)
            << Expected::parameterIds[c.index] << " at " << c.normalised;
}

TEST(WindowsVst3Host, HostBypassIsThePluginsOwnBypass)
{
    auto instance = load(48000.0, 256);
    ASSERT_NE(instance, nullptr);
    auto* pluginBypass = instance->getParameters()[Expected::bypassIndex];
    auto* hostBypass = instance->getBypassParameter();
    ASSERT_EQ(hostBypass, pluginBypass);
    for (const float value : {1.0f, 0.0f})
    {
        hostBypass->setValueNotifyingHost(value);
        EXPECT_EQ(pluginBypass->getValue(), value);
    }
}

TEST(WindowsVst3Host, StateRoundTripGivesIdenticalBytesAndValues)
{
    auto instance = load(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    auto& parameters = instance->getParameters();
    parameters[4]->setValueNotifyingHost(0.8f);  // Mix
    parameters[7]->setValueNotifyingHost(0.3f);  // Pre Delay
    parameters[5]->setValueNotifyingHost(0.25f); // Plate

    juce::MemoryBlock first;
    instance->getStateInformation(first);
    ASSERT_GT(first.getSize(), 8u);

    auto restored = load(48000.0, 512);
    ASSERT_NE(restored, nullptr);
    restored->setStateInformation(first.getData(), (int)first.getSize());
    juce::MemoryBlock second;
    restored->getStateInformation(second);
    EXPECT_TRUE(first == second) << "get -> set -> get changed the state";

    for (int i = 0; i < Expected::parameterCount; ++i)
        EXPECT_FLOAT_EQ(restored->getParameters()[i]->getValue(), parameters[i]->getValue()) << i;
}

// The Linux build's corvane-render ran the same input through the same processor (a test
// fixture of this folder); the Windows module must give the same samples up to rounding.
TEST(WindowsVst3Host, OutputEqualsTheLinuxBuildsForTheSameInput)
{
    const juce::File inputFile(CORVANE_REFERENCE_INPUT);
    const juce::File referenceFile(CORVANE_LINUX_REFERENCE);
    auto input = readWav(inputFile);
    ASSERT_NE(input, nullptr) << inputFile.getFullPathName();
    auto reference = readWav(referenceFile);
    ASSERT_NE(reference, nullptr) << referenceFile.getFullPathName()
                                  << " (written by the Linux build's corvane-render)";
    ASSERT_EQ(reference->numChannels, input->numChannels);
    ASSERT_EQ(reference->sampleRate, input->sampleRate);
    ASSERT_GT(reference->lengthInSamples, input->lengthInSamples);

    auto instance = load(input->sampleRate, renderBlockSize);
    ASSERT_NE(instance, nullptr);
    const auto windows = renderLikeTheLinuxRenderer(*instance, *input, reference->lengthInSamples);

    juce::AudioBuffer<float> fromLinux((int)reference->numChannels, (int)reference->lengthInSamples);
    reference->read(&fromLinux, 0, (int)reference->lengthInSamples, 0, true, true);

    // The reference is stored with 24 bits (half a step of rounding, 6e-8); the two builds'
    // maths libraries may differ in the last bit of a coefficient, which the filters carry on.
    // Measured: 1.8e-7 at most. A real difference in the processing is far above this.
    constexpr float tolerance = 1.0e-6f; // -120 dBFS
    float largestDifference = 0.0f, peak = 0.0f;
    for (int c = 0; c < fromLinux.getNumChannels(); ++c)
        for (int n = 0; n < fromLinux.getNumSamples(); ++n)
        {
            largestDifference =
                std::max(largestDifference, std::abs(windows.getSample(c, n) - fromLinux.getSample(c, n)));
            peak = std::max(peak, std::abs(fromLinux.getSample(c, n)));
        }
    EXPECT_GT(peak, 0.01f) << "the reference holds a signal";
    EXPECT_LE(largestDifference, tolerance)
        << "largest difference " << largestDifference << " of peak " << peak;
    std::printf("Windows against Linux: largest difference %g (peak %g) over %d samples\n",
                (double)largestDifference, (double)peak, fromLinux.getNumSamples());
}

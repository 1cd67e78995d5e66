#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

#include "WindowsModule.h"

// The Windows module's audio through the framework's VST3 hosting, against the Linux build's. What
// a host sees of it otherwise is checked by the cases both platforms run (tests/host-cases).
namespace
{
using WindowsModule::load;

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

// The Linux build's corvane-render ran the same input through the same processor (a test
// fixture of this folder); the Windows module must give the same samples up to rounding.
TEST(WindowsAudio, OutputEqualsTheLinuxBuildsForTheSameInput)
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

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

#include "BuiltModules.h"

// The built modules driven as hosts drive them: many rates and block sizes, hostile signals,
// state round trips.
namespace
{
using BuiltModules::loadVst3;

enum class Signal
{
    noise,
    silence,
    fullScaleSquare
};

float sampleOf(Signal signal, juce::Random& random, int n)
{
    switch (signal)
    {
    case Signal::noise:
        return random.nextFloat() * 2.0f - 1.0f;
    case Signal::silence:
        return 0.0f;
    case Signal::fullScaleSquare:
        return (n / 50) % 2 == 0 ? 1.0f : -1.0f;
    }
    return 0.0f;
}

// Counts output samples that are NaN, infinite or subnormal.
int countBadSamples(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    int bad = 0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < numSamples; ++n)
        {
            const float value = buffer.getSample(c, n);
            if (!std::isfinite(value) || std::fpclassify(value) == FP_SUBNORMAL)
                ++bad;
        }
    return bad;
}
} // namespace

TEST(Vst3Conformance, OutputStaysFiniteAcrossRatesBlockSizesAndSignals)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        auto instance = loadVst3(rate, 4096);
        ASSERT_NE(instance, nullptr);
        instance->prepareToPlay(rate, 4096);
        juce::AudioBuffer<float> buffer(2, 4096);
        juce::MidiBuffer midi;
        juce::Random random(11);

        // Block sizes vary from call to call, as hosts do around loops and automation points.
        const int sequence[] = {1, 64, 250, 512, 1024, 4096, 7, 512, 64, 1};
        for (const auto signal : {Signal::noise, Signal::silence, Signal::fullScaleSquare})
        {
            int position = 0;
            for (int round = 0; round < 3; ++round)
                for (const int blockSize : sequence)
                {
                    for (int c = 0; c < 2; ++c)
                        for (int n = 0; n < blockSize; ++n)
                            buffer.setSample(c, n, sampleOf(signal, random, position + n));
                    juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, blockSize);
                    instance->processBlock(view, midi);
                    ASSERT_EQ(countBadSamples(view, blockSize), 0)
                        << rate << " Hz, block " << blockSize << ", signal " << (int)signal;
                    position += blockSize;
                }
        }
        instance->releaseResources();
    }
}

TEST(Vst3Conformance, StateRoundTripGivesIdenticalBytesAndValues)
{
    auto instance = loadVst3(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    auto& parameters = instance->getParameters();
    parameters[4]->setValueNotifyingHost(0.8f); // Mix
    parameters[7]->setValueNotifyingHost(0.3f); // Pre Delay
    parameters[5]->setValueNotifyingHost(0.25f); // Plate

    juce::MemoryBlock first;
    instance->getStateInformation(first);
    ASSERT_GT(first.getSize(), 8u);

    auto restored = loadVst3(48000.0, 512);
    ASSERT_NE(restored, nullptr);
    restored->setStateInformation(first.getData(), (int)first.getSize());
    juce::MemoryBlock second;
    restored->getStateInformation(second);
    EXPECT_TRUE(first == second) << "get -> set -> get changed the state";

    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(restored->getParameters()[i]->getValue(), parameters[i]->getValue()) << i;
}

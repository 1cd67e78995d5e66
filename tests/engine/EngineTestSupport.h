#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <vector>

#include "StereoSample.h"

// Small helpers shared by the engine tests: deterministic noise, in-memory WAV files and level
// measurements.
namespace EngineTestSupport
{
inline std::vector<float> noise(int length, int seed, float amplitude = 1.0f)
{
    juce::Random random(seed);
    std::vector<float> samples((size_t)length);
    for (auto& s : samples)
        s = (random.nextFloat() * 2.0f - 1.0f) * amplitude;
    return samples;
}

// A stereo 24-bit PCM WAV in memory, as the bank's resources are.
inline juce::MemoryBlock stereoWav(const std::vector<float>& left, const std::vector<float>& right,
                                   double sampleRate = 48000.0)
{
    juce::MemoryBlock block;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::MemoryOutputStream(block, false), sampleRate, 2, 24, {}, 0));
        const float* channels[] = {left.data(), right.data()};
        writer->writeFromFloatArrays(channels, 2, (int)left.size());
    }
    return block;
}

// What the framework's WAV reader makes of a file: the decoder the bank must use.
inline juce::AudioBuffer<float> decodeWav(const void* data, size_t size)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::MemoryInputStream(data, size, false), true));
    juce::AudioBuffer<float> buffer(2, (int)reader->lengthInSamples);
    reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

inline double rms(const std::vector<float>& samples, size_t begin, size_t end)
{
    double sum = 0.0;
    for (size_t n = begin; n < end; ++n)
        sum += (double)samples[n] * (double)samples[n];
    return std::sqrt(sum / (double)(end - begin));
}

// One sample of the engine's heads and aligned tails, through the block functions the reverb runs.
struct EngineOutput
{
    StereoSample head, alignedTail;
};

template <typename Engine> EngineOutput processOneSample(Engine& engine, float left, float right)
{
    EngineOutput out;
    engine.convolve(&left, &right, 1, &out.head.left, &out.head.right, &out.alignedTail.left,
                    &out.alignedTail.right);
    engine.alignTail(&out.alignedTail.left, &out.alignedTail.right, 1);
    return out;
}

inline double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}
} // namespace EngineTestSupport

#pragma once

#include <atomic>
#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

// Peak levels of a block in dBFS for the editor's meters. Written by the audio thread with one
// atomic exchange per value; read by the message thread at any time.
namespace LevelMeter
{
constexpr float floorDecibels = -100.0f;

inline float decibelsOfPeak(float peak) noexcept
{
    if (!(peak > 0.0f))
        return floorDecibels;
    return std::max(std::log10(peak) * 20.0f, floorDecibels);
}

// A buffer flagged as cleared, or an empty range, measures as silence.
inline float channelLevel(const juce::AudioBuffer<float>& buffer, int channel, int numSamples) noexcept
{
    return decibelsOfPeak(buffer.getMagnitude(channel, 0, numSamples));
}

inline void publish(const juce::AudioBuffer<float>& buffer, int numSamples, std::atomic<float>& left,
                    std::atomic<float>& right) noexcept
{
    const int rightChannel = buffer.getNumChannels() > 1 ? 1 : 0;
    left.exchange(channelLevel(buffer, 0, numSamples));
    right.exchange(channelLevel(buffer, rightChannel, numSamples));
}
} // namespace LevelMeter

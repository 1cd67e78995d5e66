#pragma once

// The test tools' WAV output: 32-bit float, so that what a tool writes is read back to the bit.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Writes `numChannels` channels of `numSamples` samples as a 32-bit float WAV file at `rate`,
// replacing whatever file was there. False when the file cannot be made.
inline bool writeFloatWav(const juce::File& file, const float* const* channels, int numChannels,
                          int numSamples, double rate)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), rate, (unsigned int)numChannels, 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromFloatArrays(channels, numChannels, numSamples);
}

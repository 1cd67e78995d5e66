/*
 * Decodes WAV impulse responses held in memory, resamples them for the engine's rate and writes
 * them into fixed-length left and right slots. A whole table and a single response both go through
 * decodeInto, which reuses two scratch buffers between files. The bank remembers which table and
 * rate it last loaded so that a repeated request costs nothing.
 */
#include "engine/ImpulseResponseBank.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
std::vector<std::vector<IrSlot>> zeroedChannelTable()
{
    return std::vector<std::vector<IrSlot>>((size_t)ImpulseResponseBank::numPlates,
                                            std::vector<IrSlot>((size_t)ImpulseResponseBank::numTimes));
}

// The reader owns the stream once it opens it; a stream it refuses stays ours and is freed here.
std::unique_ptr<juce::AudioFormatReader> openWav(const void* data, size_t size)
{
    auto stream = std::make_unique<juce::MemoryInputStream>(data, size, false);
    juce::WavAudioFormat wav;
    // With false the format leaves a refused stream alone; deleting it there would free it a
    // second time when `stream` goes out of scope.
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(stream.get(), false));
    if (reader != nullptr)
        stream.release();
    return reader;
}

// Each channel starts from an empty interpolator history, so both carry the same two-sample delay.
void resampleChannel(const juce::AudioBuffer<float>& source, int channel, double speed,
                     juce::AudioBuffer<float>& destination)
{
    juce::LagrangeInterpolator interpolator;
    interpolator.reset();
    interpolator.process(speed, source.getReadPointer(channel), destination.getWritePointer(channel),
                         destination.getNumSamples(), source.getNumSamples(), 0);
}

// Responses longer than the slot are cut; shorter ones are zero-padded, so no tail of an earlier
// response remains.
void storeInSlot(const juce::AudioBuffer<float>& resampled, int channel, IrSlot& slot)
{
    const int kept = std::min(resampled.getNumSamples(), irSlotLength);
    const float* samples = resampled.getReadPointer(channel);
    std::copy(samples, samples + kept, slot.begin());
    std::fill(slot.begin() + kept, slot.end(), 0.0f);
}
} // namespace

ImpulseResponseBank::ImpulseResponseBank() : irBankLeft(zeroedChannelTable()), irBankRight(zeroedChannelTable()) {}

// The largest power of two not above sampleRate / 40000, and at least 1: 44100 gives 1, 96000
// (2.4) gives 2, 192000 (4.8) gives 4.
double ImpulseResponseBank::ratioForSampleRate(double sampleRate) noexcept
{
    return std::max(1.0, std::pow(2.0, std::floor(std::log2(sampleRate / 40000.0))));
}

// Source samples consumed per output sample. A 48000 Hz file at a 96000 Hz rate gives 0.5 * 2 = 1,
// so it keeps its length.
double ImpulseResponseBank::resamplingSpeed(double fileSampleRate, double sampleRate) noexcept
{
    return fileSampleRate / sampleRate * ratioForSampleRate(sampleRate);
}

void ImpulseResponseBank::loadImpulseResponseBank(const ResourceTable& resources, double sampleRate)
{
    // The table is recognised by address, so contents changed in place do not trigger a reload.
    if (loadedTable == &resources && loadedSampleRate == sampleRate)
        return;
    forgetLoadedTable();
    for (int plate = 0; plate < numPlates; ++plate)
        for (int time = 0; time < numTimes; ++time)
        {
            const auto& resource = resources[(size_t)plate][(size_t)time];
            decodeInto(resource.data, (size_t)resource.size, sampleRate, irBankLeft[(size_t)plate][(size_t)time],
                       irBankRight[(size_t)plate][(size_t)time]);
        }
    loadedTable = &resources;
    loadedSampleRate = sampleRate;
}

void ImpulseResponseBank::loadImpulseResponse(const void* data, size_t size, double sampleRate, IrSlot& left,
                                              IrSlot& right)
{
    // The slots passed in may belong to the bank, so the next table load must not be skipped.
    forgetLoadedTable();
    decodeInto(data, size, sampleRate, left, right);
}

void ImpulseResponseBank::forgetLoadedTable() noexcept
{
    loadedTable = nullptr;
    loadedSampleRate = 0.0;
}

void ImpulseResponseBank::decodeInto(const void* data, size_t size, double sampleRate, IrSlot& left, IrSlot& right)
{
    // Null or unreadable data returns before anything is written: both slots and sampleRateRatio
    // keep their values.
    if (data == nullptr)
        return;
    const auto reader = openWav(data, size);
    if (reader == nullptr)
        return;

    const int fileLength = (int)reader->lengthInSamples;
    decodedFile.setSize(2, fileLength, false, false, true);
    // A mono file is copied to both channels.
    reader->read(&decodedFile, 0, fileLength, 0, true, true);

    sampleRateRatio = ratioForSampleRate(sampleRate);
    const double speed = reader->sampleRate / sampleRate * sampleRateRatio;
    // Rounded down: 1000 samples at speed 0.91875 make 1088, not 1089.
    const int resampledLength = (int)((double)fileLength / speed);

    resampledFile.setSize(2, resampledLength, false, false, true);
    resampleChannel(decodedFile, 0, speed, resampledFile);
    resampleChannel(decodedFile, 1, speed, resampledFile);

    storeInSlot(resampledFile, 0, left);
    storeInSlot(resampledFile, 1, right);
}

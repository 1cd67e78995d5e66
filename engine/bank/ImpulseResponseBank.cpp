#include "ImpulseResponseBank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif
#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// The reader owns the stream once it opens it; a stream it refuses stays ours and is freed here.
std::unique_ptr<juce::AudioFormatReader> openWav(const void* data, size_t size)
{
    auto stream = std::make_unique<juce::MemoryInputStream>(data, size, false);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(stream.get(), false));
    if (reader != nullptr)
        stream.release();
    return reader;
}

} // namespace

// On Linux the table is its own mapping, asked for in huge pages where the system gives them: a
// first decode then faults in a few dozen pages instead of some twenty thousand.
IrSlotTable::IrSlotTable(int plates, int timesPerPlate) : times(timesPerPlate)
{
    const size_t bytes = (size_t)(plates * timesPerPlate) * sizeof(IrSlot);
#if defined(__linux__)
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    madvise(memory, bytes, MADV_HUGEPAGE);
    slots = static_cast<IrSlot*>(memory);
    mappedBytes = bytes;
#else
    slots = static_cast<IrSlot*>(std::calloc(1, bytes));
    if (slots == nullptr)
        throw std::bad_alloc();
#endif
}

IrSlotTable::~IrSlotTable()
{
#if defined(__linux__)
    munmap(slots, mappedBytes);
#else
    std::free(slots);
#endif
}

ImpulseResponseBank::ImpulseResponseBank() = default;

double ImpulseResponseBank::ratioForSampleRate(double sampleRate) noexcept
{
    return std::max(1.0, std::pow(2.0, std::floor(std::log2(sampleRate / 40000.0))));
}

double ImpulseResponseBank::resamplingSpeed(double fileSampleRate, double sampleRate) noexcept
{
    return fileSampleRate / sampleRate * ratioForSampleRate(sampleRate);
}

void ImpulseResponseBank::loadImpulseResponseBank(const ResourceTable& resources, double sampleRate)
{
    if (loadedTable == &resources && loadedSampleRate == sampleRate)
        return;
    forgetLoadedTable();
    mapIn(resources);
    for (int plate = 0; plate < numPlates; ++plate)
        for (int time = 0; time < numTimes; ++time)
        {
            const auto& resource = resources[(size_t)plate][(size_t)time];
            int& extent = nonZeroExtent[(size_t)plate][(size_t)time];
            const int kept =
                decodeAndResample(resource.data, (size_t)resource.size, sampleRate,
                                  irBankLeft[(size_t)plate][(size_t)time].data(),
                                  irBankRight[(size_t)plate][(size_t)time].data(), irSlotLength, extent);
            if (kept >= 0)
                extent = kept;
        }
    loadedTable = &resources;
    loadedSampleRate = sampleRate;
}

void ImpulseResponseBank::loadImpulseResponse(const void* data, size_t size, double sampleRate, IrSlot& left,
                                              IrSlot& right)
{
    forgetLoadedTable();
    // The slots may be the bank's own: none of its slots is known to end in zeros any more.
    for (auto& row : nonZeroExtent)
        row.fill(irSlotLength);
    decodeAndResample(data, size, sampleRate, left.data(), right.data(), irSlotLength, irSlotLength);
}

// The catalogue's bytes are mapped from the program file on first use; asking for the whole range
// at once maps it several times faster than the page faults of a first read would. The resources
// lie together in the program's read-only data, so one request covers them all; should the span
// between them not be mapped, the request fails and the first read maps them as usual.
void ImpulseResponseBank::mapIn(const ResourceTable& resources) noexcept
{
#if defined(__linux__)
    uintptr_t begin = UINTPTR_MAX, end = 0;
    for (const auto& row : resources)
        for (const auto& resource : row)
            if (resource.data != nullptr && resource.size > 0)
            {
                begin = std::min(begin, (uintptr_t)resource.data);
                end = std::max(end, (uintptr_t)resource.data + (uintptr_t)resource.size);
            }
    if (begin >= end)
        return;
    constexpr int populateRead = 22; // MADV_POPULATE_READ, Linux 5.14; older kernels refuse it harmlessly
    const auto pageSize = (uintptr_t)sysconf(_SC_PAGESIZE);
    begin &= ~(pageSize - 1);
    madvise(reinterpret_cast<void*>(begin), (size_t)(end - begin), populateRead);
#else
    juce::ignoreUnused(resources);
#endif
}

void ImpulseResponseBank::forgetLoadedTable() noexcept
{
    loadedTable = nullptr;
    loadedSampleRate = 0.0;
}

namespace
{
uint32_t littleEndian32(const unsigned char* p) noexcept
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

uint16_t littleEndian16(const unsigned char* p) noexcept
{
    return (uint16_t)(p[0] | p[1] << 8);
}

bool chunkIdIs(const unsigned char* p, const char* id) noexcept
{
    return std::memcmp(p, id, 4) == 0;
}

// The format chunk says integer PCM: plainly (tag 1) or through the extensible header's
// sub-format, whose first two bytes are the plain tag.
bool isIntegerPcm(const unsigned char* format, uint32_t formatSize) noexcept
{
    const uint16_t tag = littleEndian16(format);
    if (tag == 1)
        return true;
    constexpr uint16_t extensible = 0xfffe;
    return tag == extensible && formatSize >= 26 && littleEndian16(format + 24) == 1;
}

// Every IR starts two file samples into its slot at every rate (the resampler reads two samples
// back), so at unit speed the file is copied two samples in.
void copyTwoSamplesLate(const float* source, int sourceLength, float* destination, int length) noexcept
{
    const int leading = std::min(2, length);
    std::fill(destination, destination + leading, 0.0f);
    const int copied = std::min(sourceLength, length) - leading;
    if (copied > 0)
        std::copy(source, source + copied, destination + leading);
}
} // namespace

bool ImpulseResponseBank::findPcmStereo24(const void* data, size_t size, PcmStereo24& pcm) noexcept
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (data == nullptr || size < 12 || !chunkIdIs(bytes, "RIFF") || !chunkIdIs(bytes + 8, "WAVE"))
        return false;
    const unsigned char* format = nullptr;
    uint32_t formatSize = 0;
    for (size_t position = 12; position + 8 <= size;)
    {
        const unsigned char* chunk = bytes + position;
        const uint32_t chunkSize = littleEndian32(chunk + 4);
        const size_t bodyStart = position + 8;
        if (chunkSize > size - bodyStart)
            return false;
        if (chunkIdIs(chunk, "fmt "))
        {
            format = chunk + 8;
            formatSize = chunkSize;
        }
        else if (chunkIdIs(chunk, "data"))
        {
            if (format == nullptr || formatSize < 16 || !isIntegerPcm(format, formatSize) ||
                littleEndian16(format + 2) != 2 || littleEndian16(format + 14) != 24)
                return false;
            pcm.frames = chunk + 8;
            pcm.numFrames = (int)(chunkSize / 6);
            pcm.sampleRate = (double)littleEndian32(format + 4);
            return pcm.sampleRate > 0.0;
        }
        position = bodyStart + chunkSize + (chunkSize & 1);
    }
    return false;
}

// The framework's reader widens a 24-bit sample to 32 bits and scales by 1 / 0x7fffffff, which as
// a float is exactly 2^-31; so the float is the 24-bit integer times 2^-23, exactly.
void ImpulseResponseBank::decodeChannel(const PcmStereo24& pcm, int channel, float* destination,
                                        int numFrames) noexcept
{
    constexpr float scale = 1.0f / 8388608.0f;
    const unsigned char* p = pcm.frames + 3 * channel;
    for (int n = 0; n < numFrames; ++n, p += 6)
    {
        const auto widened = (int32_t)((uint32_t)p[0] << 8 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 24);
        destination[n] = (float)(widened >> 8) * scale;
    }
}

int ImpulseResponseBank::decodeAndResample(const void* data, size_t size, double sampleRate, float* left,
                                           float* right, int capacity, int nonZeroUpTo)
{
    PcmStereo24 pcm;
    if (!findPcmStereo24(data, size, pcm))
        return decodeWithFramework(data, size, sampleRate, left, right, capacity, nonZeroUpTo);

    sampleRateRatio = ratioForSampleRate(sampleRate);
    const double speed = pcm.sampleRate / sampleRate * sampleRateRatio;
    const int resampledLength = (int)((double)pcm.numFrames / speed);
    const int kept = std::max(0, std::min(resampledLength, capacity));
    float* const destinations[] = {left, right};
    for (int channel = 0; channel < 2; ++channel)
    {
        float* destination = destinations[channel];
        if (speed == 1.0)
        {
            // Decoded straight into place, two samples in: no intermediate buffer at unit speed.
            const int decoded = std::max(0, std::min(pcm.numFrames, kept - 2));
            std::fill(destination, destination + std::min(2, kept), 0.0f);
            decodeChannel(pcm, channel, destination + std::min(2, kept), decoded);
        }
        else
        {
            decodedChannel.resize((size_t)pcm.numFrames);
            decodeChannel(pcm, channel, decodedChannel.data(), pcm.numFrames);
            resample(pcm.sampleRate, sampleRate, decodedChannel.data(), pcm.numFrames, destination, kept);
        }
        std::fill(destination + kept, destination + std::max(kept, std::min(nonZeroUpTo, capacity)), 0.0f);
    }
    return kept;
}

// The files' rate is another than the engine's: the IR is resampled band-limited, two input samples
// late as at unit speed, and scaled by the speed so that the plate passes a tone at the same level
// at every rate (an IR's taps carry the rate they were sampled at in their size).
void ImpulseResponseBank::resample(double fileSampleRate, double hostSampleRate, const float* source,
                                   int sourceLength, float* destination, int length)
{
    const double engineRate = hostSampleRate / ratioForSampleRate(hostSampleRate);
    if (resampler == nullptr || resamplerFileRate != fileSampleRate || resamplerEngineRate != engineRate)
    {
        resampler = std::make_unique<IrResampler>(fileSampleRate, engineRate, 2.0);
        resamplerFileRate = fileSampleRate;
        resamplerEngineRate = engineRate;
    }
    resampler->process(source, sourceLength, destination, length, (float)resampler->speed());
}

int ImpulseResponseBank::decodeWithFramework(const void* data, size_t size, double sampleRate, float* left,
                                             float* right, int capacity, int nonZeroUpTo)
{
    if (data == nullptr)
        return -1;
    const auto reader = openWav(data, size);
    if (reader == nullptr)
        return -1;

    const int fileLength = (int)reader->lengthInSamples;
    decodedFile.setSize(2, fileLength, false, false, true);
    reader->read(&decodedFile, 0, fileLength, 0, true, true);

    sampleRateRatio = ratioForSampleRate(sampleRate);
    const double speed = reader->sampleRate / sampleRate * sampleRateRatio;
    const int resampledLength = (int)((double)fileLength / speed);
    const int kept = std::max(0, std::min(resampledLength, capacity));

    float* const destinations[] = {left, right};
    for (int channel = 0; channel < 2; ++channel)
    {
        if (speed == 1.0)
            copyTwoSamplesLate(decodedFile.getReadPointer(channel), fileLength, destinations[channel], kept);
        else
            resample(reader->sampleRate, sampleRate, decodedFile.getReadPointer(channel), fileLength,
                     destinations[channel], kept);
        std::fill(destinations[channel] + kept,
                  destinations[channel] + std::max(kept, std::min(nonZeroUpTo, capacity)), 0.0f);
    }
    return kept;
}

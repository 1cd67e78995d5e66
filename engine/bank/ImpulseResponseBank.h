#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "BandLimited.h"
#include "IrSlot.h"

// One channel's slots, plate by plate and time by time: table[plate][time] is an IrSlot. The
// memory comes from the system already zero and is never cleared by hand, so the pages behind a
// slot's zeros (every IR is shorter than its slot but the 8-second ones) are never touched and
// cost nothing.
class IrSlotTable
{
  public:
    IrSlotTable(int plates, int times);
    ~IrSlotTable();
    IrSlotTable(const IrSlotTable&) = delete;
    IrSlotTable& operator=(const IrSlotTable&) = delete;

    struct Row
    {
        IrSlot* slots;
        IrSlot& operator[](size_t time) const noexcept { return slots[time]; }
    };
    Row operator[](size_t plate) const noexcept { return {slots + plate * (size_t)times}; }

  private:
    IrSlot* slots = nullptr;
    int times = 0;
    size_t mappedBytes = 0;
};

// Every plate IR (5 plates x 7 decay times, left and right) decoded from its WAV bytes and
// resampled for the host rate, so the audio thread never decodes: a switch copies one slot pair.
// A bank is read-only once loaded; every instance at one rate shares one (SharedImpulseResponses).
// load() must never run while an audio thread reads the bank.
struct ImpulseResponseBank
{
    static constexpr int numPlates = 5;
    static constexpr int numTimes = 7;

    // The bytes of one WAV resource, read in place.
    struct Resource
    {
        const char* data = nullptr;
        int size = 0;
    };
    using ResourceTable = std::array<std::array<Resource, numTimes>, numPlates>;

    ImpulseResponseBank();

    // Decodes every cell of the table for the rate, plate by plate. A resource that does not
    // decode leaves its slots as they were. Decoding is deterministic, so loading the same table
    // for the rate the bank already holds changes nothing and is skipped.
    void loadImpulseResponseBank(const ResourceTable& resources, double sampleRate);

    // Decodes one stereo WAV into two slots and sets sampleRateRatio for the rate. The slots may
    // be the bank's own, so the bank no longer vouches for its content afterwards.
    void loadImpulseResponse(const void* data, size_t size, double sampleRate, IrSlot& left, IrSlot& right);

    // 2^floor(log2(rate / 40 kHz)), never below 1: from 40 kHz up the bank holds the IRs at the
    // host rate divided by this, i.e. at 44.1 or 48 kHz for the usual rates; below 40 kHz at the
    // host rate itself, since a smaller ratio would stretch the plate in time and lower its pitch.
    static double ratioForSampleRate(double sampleRate) noexcept;

    // The resampling speed through the file for a rate (1 when the file rate times the ratio is
    // the host rate).
    static double resamplingSpeed(double fileSampleRate, double sampleRate) noexcept;

    IrSlotTable irBankLeft{numPlates, numTimes};
    IrSlotTable irBankRight{numPlates, numTimes};
    double sampleRateRatio = 0.0;

    // Stereo 24-bit integer PCM, the format every shipped IR has, read straight from the WAV
    // bytes: the frames' address and count and the file's rate. Anything else (other sample
    // formats, channel counts, damaged headers) is left to the framework's reader.
    struct PcmStereo24
    {
        const unsigned char* frames = nullptr;
        int numFrames = 0;
        double sampleRate = 0.0;
    };
    static bool findPcmStereo24(const void* data, size_t size, PcmStereo24& pcm) noexcept;

    // One channel of such a file as floats, exactly as the framework's reader converts it.
    static void decodeChannel(const PcmStereo24& pcm, int channel, float* destination,
                              int numFrames) noexcept;

    // Decodes and resamples one file into `left` and `right`, `capacity` samples each: the
    // resampled IR, cut at the capacity, then zeros up to `nonZeroUpTo` (what the buffers may hold
    // that is not zero already). Returns the length of the IR written, or -1 (writing nothing) if
    // the bytes are not a WAV file the framework can read. The bank's own slots are written this
    // way; the benchmark times it into buffers of its own.
    int decodeAndResample(const void* data, size_t size, double sampleRate, float* left, float* right,
                          int capacity, int nonZeroUpTo);

  private:
    int decodeWithFramework(const void* data, size_t size, double sampleRate, float* left, float* right,
                            int capacity, int nonZeroUpTo);
    void resample(double fileSampleRate, double hostSampleRate, const float* source, int sourceLength,
                  float* destination, int length);
    static void mapIn(const ResourceTable& resources) noexcept;
    void forgetLoadedTable() noexcept;

    // What the whole bank was last decoded from; 0 and null while no complete load stands.
    const ResourceTable* loadedTable = nullptr;
    double loadedSampleRate = 0.0;

    // Per slot pair, how far from the start it may hold samples other than zero: the end of the
    // IR last decoded into it. Beyond that the slots are zero (from construction or a zero fill),
    // so a load need not write zeros there again.
    std::array<std::array<int, numTimes>, numPlates> nonZeroExtent{};

    // Decode and resampling buffers, kept between files and loads so that only the longest file
    // ever allocates.
    juce::AudioBuffer<float> decodedFile;
    std::vector<float> decodedChannel;

    // The resampling kernels for the last pair of rates, kept for the next file.
    std::unique_ptr<IrResampler> resampler;
    double resamplerFileRate = 0.0, resamplerEngineRate = 0.0;
};

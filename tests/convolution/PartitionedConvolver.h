#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include <pffft.h>

#include "ConvolutionBlock.h"

// The reference the shipped convolver is held to: uniformly partitioned overlap-add FFT
// convolution, one sample in and one sample out, with an IR of N partitions of 512 taps. All transform work
// falls on every 512th sample; the output lags the exact linear convolution by 511 samples. Spectra stay in
// PFFFT's unordered layout throughout and the 1/1024 normalisation rides on the multiply-accumulate, so no
// reordering or scaling pass runs. Threads: processSample and loadPartition on the audio thread; construction
// and reset() on the preparing thread. Nothing here allocates after construction.
template <int N> class PartitionedConvolver
{
  public:
    static constexpr int blockSize = convolutionBlockSize;
    static constexpr int fftSize = 2 * convolutionBlockSize;
    static constexpr int numPartitions = N;

    PartitionedConvolver()
        : fftSetup(pffft_new_setup(fftSize, PFFFT_REAL)), spectrumHistory(allocateSpectra(N))
    {
        if (fftSetup == nullptr)
            throw std::bad_alloc();
        clearHistory();
    }

    PartitionedConvolver(const PartitionedConvolver&) = delete;
    PartitionedConvolver& operator=(const PartitionedConvolver&) = delete;

    void reset() noexcept
    {
        clearHistory();
        std::memset(workBuffer, 0, sizeof(workBuffer));
        std::memset(outputBlock, 0, sizeof(outputBlock));
        std::memset(overlap, 0, sizeof(overlap));
        std::memset(irSpectra, 0, sizeof(irSpectra));
        writePos = 0;
    }

    void release() noexcept { reset(); }

    // What the engine asks of its convolvers for the shipped one's sake, which here is nothing: all
    // of a block's work falls on its boundary, in either lane, and every convolver does its own
    // transforms.
    void setLane(int) noexcept {}
    template <typename Other> void takeInputSpectraFrom(const Other&) noexcept {}

    void process(const float* in, float* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = processSample(in[i]);
    }

    float processSample(float x) noexcept
    {
        workBuffer[writePos] = x;
        if (++writePos == blockSize)
        {
            processBlock();
            writePos = 0;
        }
        return outputBlock[writePos];
    }

    // Replaces partition k; it acts from the next block boundary on, also on input already held.
    void loadPartition(int k, const float* taps) noexcept
    {
        float* spectrum = irSpectra[k];
        std::memcpy(spectrum, taps, sizeof(float) * blockSize);
        std::memset(spectrum + blockSize, 0, sizeof(float) * blockSize);
        pffft_transform(fftSetup.get(), spectrum, spectrum, nullptr, PFFFT_FORWARD);
    }

    // Entry i of the input history: the spectrum of the block i blocks before the newest.
    const float* historySpectrum(int i) const noexcept { return spectrumHistory.get() + historyOffset(i); }
    const float* irSpectrum(int k) const noexcept { return irSpectra[k]; }

  private:
    struct SetupDeleter
    {
        void operator()(PFFFT_Setup* s) const noexcept { pffft_destroy_setup(s); }
    };
    struct AlignedDeleter
    {
        void operator()(float* p) const noexcept { pffft_aligned_free(p); }
    };
    using SpectrumStorage = std::unique_ptr<float[], AlignedDeleter>;

    static SpectrumStorage allocateSpectra(int count)
    {
        auto* memory =
            static_cast<float*>(pffft_aligned_malloc(sizeof(float) * (size_t)fftSize * (size_t)count));
        if (memory == nullptr)
            throw std::bad_alloc();
        return SpectrumStorage(memory);
    }

    size_t historyOffset(int i) const noexcept { return (size_t)((newestHistoryEntry + i) % N) * fftSize; }

    void clearHistory() noexcept
    {
        std::memset(spectrumHistory.get(), 0, sizeof(float) * (size_t)fftSize * (size_t)N);
        newestHistoryEntry = 0;
    }

    // The history is a ring: dropping the oldest spectrum and inserting the newest as entry 0 is
    // one step of the ring's start and one copy.
    void pushInputSpectrum() noexcept
    {
        newestHistoryEntry = (newestHistoryEntry + N - 1) % N;
        std::memcpy(spectrumHistory.get() + historyOffset(0), workBuffer, sizeof(workBuffer));
    }

    void processBlock() noexcept
    {
        pffft_transform(fftSetup.get(), workBuffer, workBuffer, nullptr, PFFFT_FORWARD);
        pushInputSpectrum();
        std::memset(workBuffer, 0, sizeof(workBuffer));
        for (int i = 0; i < N; ++i)
            pffft_zconvolve_accumulate(fftSetup.get(), spectrumHistory.get() + historyOffset(i), irSpectra[i],
                                       workBuffer, inverseScale);
        pffft_transform(fftSetup.get(), workBuffer, workBuffer, nullptr, PFFFT_BACKWARD);
        for (int j = 0; j < blockSize; ++j)
        {
            outputBlock[j] = workBuffer[j] + overlap[j];
            overlap[j] = workBuffer[blockSize + j];
            workBuffer[blockSize + j] = 0.0f;
        }
    }

    static constexpr float inverseScale = 1.0f / (float)fftSize;

    int64_t writePos = 0;
    std::unique_ptr<PFFFT_Setup, SetupDeleter> fftSetup;
    alignas(32) float outputBlock[blockSize] = {};
    alignas(32) float overlap[blockSize] = {};
    alignas(32) float workBuffer[fftSize] = {};
    SpectrumStorage spectrumHistory;
    int newestHistoryEntry = 0;
    alignas(32) float irSpectra[(size_t)N][fftSize] = {};
};

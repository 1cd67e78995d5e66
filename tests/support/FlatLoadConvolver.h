#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include <pffft.h>

#include "engine/IrSlot.h"

// The same convolution as PartitionedConvolver, sample for sample (to float rounding): 512-tap
// partitions, output 511 samples behind the exact linear convolution, and a partition loaded at
// any moment acts from the next 512-sample boundary on, on all input held. What differs is when
// the work is done. The products of the older partitions with the input blocks already held do
// not depend on the block being written, so they are multiply-accumulated a few per sample while
// it fills; a block boundary is left with only the transforms and the newest block's product with
// partition 0. No thread of its own: everything runs inside processSample and loadPartition.
// Threads: processSample and loadPartition on the audio thread; construction and reset() on the
// preparing thread. Nothing here allocates after construction.
template <int N> class FlatLoadConvolver
{
  public:
    static constexpr int blockSize = irPartitionSize;
    static constexpr int fftSize = 2 * irPartitionSize;
    static constexpr int numPartitions = N;

    FlatLoadConvolver()
        : fftSetup(pffft_new_setup(fftSize, PFFFT_REAL)), spectrumHistory(allocateSpectra(N)),
          irSpectra(allocateSpectra(N))
    {
        if (fftSetup == nullptr)
            throw std::bad_alloc();
        reset();
    }

    FlatLoadConvolver(const FlatLoadConvolver&) = delete;
    FlatLoadConvolver& operator=(const FlatLoadConvolver&) = delete;

    void reset() noexcept
    {
        std::memset(spectrumHistory.get(), 0, sizeof(float) * (size_t)fftSize * (size_t)N);
        std::memset(irSpectra.get(), 0, sizeof(float) * (size_t)fftSize * (size_t)N);
        newestHistoryEntry = 0;
        std::memset(workBuffer, 0, sizeof(workBuffer));
        std::memset(outputBlock, 0, sizeof(outputBlock));
        std::memset(overlap, 0, sizeof(overlap));
        std::memset(olderProducts, 0, sizeof(olderProducts));
        nextOlderPartition = 1;
        writePos = 0;
    }

    void release() noexcept { reset(); }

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
        else
        {
            accumulateOlderPartitionsBelow(olderPartitionsDueAfter(writePos));
        }
        return outputBlock[writePos];
    }

    // Replaces partition k; it acts from the next block boundary on, also on input already held.
    // If the old partition's product is already in this block's sum, it is taken out and the new
    // one put in, so the boundary sees partition k whole and new.
    void loadPartition(int k, const float* taps) noexcept
    {
        float* spectrum = irSpectrumFor(k);
        const bool alreadySummed = k >= 1 && k < nextOlderPartition;
        if (alreadySummed)
            accumulateProduct(k, -inverseScale);
        std::memcpy(spectrum, taps, sizeof(float) * blockSize);
        std::memset(spectrum + blockSize, 0, sizeof(float) * blockSize);
        pffft_transform(fftSetup.get(), spectrum, spectrum, nullptr, PFFFT_FORWARD);
        if (alreadySummed)
            accumulateProduct(k, inverseScale);
    }

    // Entry i of the input history: the spectrum of the block i blocks before the newest.
    const float* historySpectrum(int i) const noexcept { return spectrumHistory.get() + historyOffset(i); }
    const float* irSpectrum(int k) const noexcept { return irSpectra.get() + (size_t)k * fftSize; }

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

    float* irSpectrumFor(int k) noexcept { return irSpectra.get() + (size_t)k * fftSize; }
    size_t historyOffset(int i) const noexcept { return (size_t)((newestHistoryEntry + i) % N) * fftSize; }

    // The N - 1 older products are spread evenly over the first 511 samples of a block, so the
    // boundary sample carries none of them.
    static int olderPartitionsDueAfter(int samplesWritten) noexcept
    {
        constexpr int spreadOver = blockSize - 1;
        return 1 + ((N - 1) * samplesWritten + spreadOver - 1) / spreadOver;
    }

    // During a block, older partition k meets the block k blocks before the one being written,
    // which is history entry k - 1 until the boundary pushes the new block.
    void accumulateProduct(int k, float scale) noexcept
    {
        pffft_zconvolve_accumulate(fftSetup.get(), spectrumHistory.get() + historyOffset(k - 1),
                                   irSpectrumFor(k), olderProducts, scale);
    }

    void accumulateOlderPartitionsBelow(int end) noexcept
    {
        for (; nextOlderPartition < end; ++nextOlderPartition)
            accumulateProduct(nextOlderPartition, inverseScale);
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
        accumulateOlderPartitionsBelow(N);
        pffft_transform(fftSetup.get(), workBuffer, workBuffer, nullptr, PFFFT_FORWARD);
        pushInputSpectrum();
        std::memcpy(workBuffer, olderProducts, sizeof(workBuffer));
        pffft_zconvolve_accumulate(fftSetup.get(), spectrumHistory.get() + historyOffset(0), irSpectrumFor(0),
                                   workBuffer, inverseScale);
        std::memset(olderProducts, 0, sizeof(olderProducts));
        nextOlderPartition = 1;
        pffft_transform(fftSetup.get(), workBuffer, workBuffer, nullptr, PFFFT_BACKWARD);
        for (int j = 0; j < blockSize; ++j)
        {
            outputBlock[j] = workBuffer[j] + overlap[j];
            overlap[j] = workBuffer[blockSize + j];
            workBuffer[blockSize + j] = 0.0f;
        }
    }

    static constexpr float inverseScale = 1.0f / (float)fftSize;

    int writePos = 0;
    int nextOlderPartition = 1; // partitions 1 .. nextOlderPartition - 1 are summed in olderProducts
    int newestHistoryEntry = 0;
    std::unique_ptr<PFFFT_Setup, SetupDeleter> fftSetup;
    alignas(32) float outputBlock[blockSize] = {};
    alignas(32) float overlap[blockSize] = {};
    alignas(32) float workBuffer[fftSize] = {};
    alignas(32) float olderProducts[fftSize] = {};
    SpectrumStorage spectrumHistory;
    SpectrumStorage irSpectra;
};

#include "engine/ConvolutionEngine.h"

// The engine with the previous tail convolver, for the comparisons of the tests and the benchmark.
using FlatLoadConvolutionEngine = ConvolutionEngineWith<FlatLoadConvolver>;

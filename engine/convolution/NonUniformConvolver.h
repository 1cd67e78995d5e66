#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include <pffft.h>

#include "CorrectionMoves.h"
#include "LongPartitionSegment.h"
#include "PartitionSpectra.h"
#include "SpectrumKernels.h"

// The same convolution as a uniformly partitioned one, sample for sample (to float rounding): 512-tap
// partitions as far as any caller can tell, output 511 samples behind the exact linear
// convolution, and a partition loaded at any moment acts from the next 512-sample boundary on,
// on all input held. Inside, only the first 32 partitions are convolved at 512 taps; the rest of
// the IR is held as partitions of 8192 taps, whose products cost a small fraction of the 512-tap
// ones and are computed a little at a time between the boundaries, so the boundary carries only
// the newest block's product. (A layer of 4096-tap partitions between the two cost more in
// transforms than it saved in products.)
//
// Loads: the long partitions hold a reference IR. A 512-tap partition loaded into their range is
// convolved at 512 taps as the difference between its new taps and the reference (a correction
// term, exact by linearity) until the long partition it belongs to has been rebuilt from the new
// taps; the rebuilt spectrum takes over for a whole period and the correction moves to the new
// reference one 512-block at a time, exactly as the overlap-add timing of the long partition
// demands. A caller that announces its loads (expectPartition) has the long partitions rebuilt
// from the announced taps ahead of them, so that the moves straddle the loads and each correction
// lives about 1,600 samples instead of 11,000; once settled, the corrections are gone.
//
// No thread of its own: all work runs inside processSample and loadPartition.
// Threads: processSample and loadPartition on the audio thread; construction and reset() on the
// preparing thread. Nothing here allocates after construction.
template <int N> class NonUniformConvolver
{
  public:
    static constexpr int blockSize = convolutionBlockSize;
    static constexpr int fftSize = 2 * convolutionBlockSize;
    static constexpr int numPartitions = N;
    // A partition of 16 blocks must start two of its own lengths into the IR (see
    // LongPartitionSegment): the 32 partitions before it are convolved at 512 taps.
    static constexpr int longBlocks = 16, longFirst = 2 * longBlocks;
    static constexpr int shortPartitions = N < longFirst ? N : longFirst;
    static constexpr int longCount = N <= longFirst ? 0 : (N - longFirst + longBlocks - 1) / longBlocks;
    // Sub-partitions the long partitions span; those from N on are zero taps for good.
    static constexpr int spannedPartitions = std::max(N, longFirst + longBlocks * longCount);

    NonUniformConvolver()
        : fftSetup(NonUniformDetail::sharedSetupOfSize<fftSize>()),
          inputHistory(NonUniformDetail::allocateFloats((size_t)(fftSize * N))),
          spectra(NonUniformDetail::allocateFloats((size_t)(fftSize * N))),
          buffers(NonUniformDetail::allocateFloats((size_t)(fftSize * bufferCount))),
          longPartitions(longBlocks, longFirst, longCount, N, longTimings[0]), moves(longCount > 0)
    {
        setLane(0);
        restart(); // the buffers are zero from their allocation, and left untouched until prepared
    }

    // Staggers the long-partition work of the two channels of one engine: lane 0 or 1. Call
    // before processing. In the 112 usable 64-sample slices of a long period (see
    // LongPartitionSchedule), every stage of the two lanes' transforms has a slice of its
    // own: the forward transforms every third slice from 1 (lane 0) and from 8 (lane 1), the
    // inverse ones from 85 and 93, the last ending in slice 111, so that the products spread over
    // most of the period. The first and last stages are the heaviest (the real transform's
    // finishing and preparing steps, the layout swaps, the window's overlap-add): the lanes' are
    // a block of 512 apart, so no block carries two of them, and none falls in a block's fifth
    // slice, which carries the 512-sample partitions' deferred inverse transforms.
    void setLane(int lane) noexcept
    {
        longPartitions.setTiming(longTimings[lane]);
        nextSegmentEvent = longPartitions.nextEventAt();
    }

    // Per lane: the first slices of the forward and inverse transforms, and the parity of the
    // slices that carry the lane's rebuild stages (only while a load runs).
    using Timing = NonUniformDetail::LongPartitionSchedule::Timing;
    static constexpr Timing longTimings[2] = {{1, 85, 0}, {8, 93, 1}};

    NonUniformConvolver(const NonUniformConvolver&) = delete;
    NonUniformConvolver& operator=(const NonUniformConvolver&) = delete;

    // Ready to run from silence. Nothing to clear if nothing ran or loaded since the last reset or
    // release: a repeated prepare then costs no pass over the buffers. Buffers whose pages are not
    // in place (never used, or given back by release) have them put in place here, so that the
    // audio thread never meets a page fault.
    void reset() noexcept
    {
        if (holdsState)
            forEachBuffer(NonUniformDetail::zero);
        else if (!pagesInPlace)
            forEachBuffer(NonUniformDetail::mapZeroedPages);
        holdsState = false;
        pagesInPlace = true;
        restart();
    }

    // Empty, with the buffers' memory given back to the system where it allows: a host's
    // releaseResources. reset() makes the convolver ready to run again.
    void release() noexcept
    {
        forEachBuffer(ZeroedMemory::zeroAndReleasePages);
        holdsState = false;
        pagesInPlace = false;
        restart();
    }

    // Delays the output by `samples` (0 to 511) more than the 511 of the convolution: the inverse
    // transform of a block and its overlap-add are done that many samples after the boundary that
    // completes the block, not on it, so that the boundary carries only the forward transform and
    // the newest product. For a caller that delays the output anyway (the engine's tails, which
    // are realigned behind the head). Call before reset().
    void deferOutput(int samples) noexcept { outputDeferral = std::clamp(samples, 0, blockSize - 1); }
    int outputDelay() const noexcept { return blockSize - 1 + outputDeferral; }

    float processSample(float x) noexcept
    {
        float y;
        process(&x, &y, 1);
        return y;
    }

    // n samples in and out, the same as n calls of processSample: the work that falls on a sample
    // (a boundary, a long-partition event) is done at that sample, and the older products due by
    // the end of a stretch are done at its end, before anything can look at them.
    void process(const float* in, float* out, int n) noexcept
    {
        holdsState = true;
        while (n > 0)
        {
            int step = std::min(n, blockSize - writePos);
            const int64_t toEvent = nextSegmentEvent - samplesSeen;
            if (toEvent < step)
                step = (int)toEvent + 1;
            if (deferredBlockPending && writePos < outputDeferral)
                step = std::min(step, outputDeferral - writePos);
            std::memcpy(workBuffer() + writePos, in, sizeof(float) * (size_t)step);
            // All but the step's last sample read the output block held now; the last one may be
            // the first of the next block.
            copyOutput(out, writePos + 1, step - 1);
            samplesSeen += step - 1;
            writePos += step;
            if (writePos == blockSize)
            {
                processBlockBoundary();
                writePos = 0;
            }
            else
            {
                accumulateActiveUpTo(dueAfter(writePos));
                if (longCount > 0 && !moves.allStaged(samplesSeen / blockSize + 1))
                    stageMoves(samplesSeen / blockSize + 1);
                if (writePos >= blockSize / 2 && !nextHistoryEntryWarm)
                    warmNextHistoryEntry();
            }
            if (deferredBlockPending && writePos == outputDeferral)
                finishOutputBlock();
            if (samplesSeen == nextSegmentEvent)
                runSegmentEvents();
            ++samplesSeen;
            copyOutput(out + step - 1, writePos, 1);
            in += step;
            out += step;
            n -= step;
        }
    }

    // Replaces partition k; it acts from the next block boundary on, also on input already held.
    // If the old partition's product is already in this block's sum, it is taken out and the new
    // one put in, so the boundary sees partition k whole and new. The taps are not copied: they
    // must stay in place, unchanged, until the partition is replaced or the convolver reset (the
    // shared bank's slots do).
    void loadPartition(int k, const float* taps) noexcept
    {
        holdsState = true;
        currentTaps[k] = taps;
        const bool alreadySummed = positionInActive[k] >= 0 && positionInActive[k] < nextActive;
        if (alreadySummed)
            takeOutProduct(k);
        if (k < shortPartitions)
            transformInto(spectrumOf(k), taps);
        else
            refreshCorrection(k);
        if (alreadySummed)
            accumulateProduct(k);
        if (k >= shortPartitions && positionInActive[k] < 0 && !deltaIsZero[k])
            activate(k);
        if (longPartitions.covers(k))
            longPartitions.noteLoad(k, samplesSeen);
    }

    // Taps the caller means to load into partition k about `inSamples` samples from now (an IR
    // switch that follows a fixed schedule). The long partitions are then rebuilt from them ahead of
    // the loads, timed so that their 512-tap corrections live as briefly as the overlap-add
    // allows; the output is the same whether the loads come as expected, later or never (a
    // partition that does not get its expected taps is rebuilt from the taps it holds once loads
    // into it have gone quiet). The same contract as loadPartition's taps: they stay in place,
    // unchanged, until the convolver is reset or expects others for partition k.
    void expectPartition(int k, const float* taps, int64_t inSamples) noexcept
    {
        if (!longPartitions.covers(k))
            return;
        holdsState = true;
        longPartitions.expect(k, taps, samplesSeen + inSamples);
    }

    // The taps partition k holds now.
    const float* partitionTaps(int k) const noexcept { return currentTaps[k]; }

    // The spectrum of input block b (counted from the last reset) as the history holds it, if b
    // is the newest block transformed; null otherwise.
    const float* spectrumOfBlock(int64_t b) const noexcept
    {
        return b == newestBlock ? inputHistory.get() + (size_t)newestHistoryEntry * fftSize : nullptr;
    }

    // Takes each block's spectrum from `other` when it has transformed that block already, instead
    // of transforming the block again. `other` must convolve the same input as this one (the
    // engine's head and tail of one channel do); run before this one over the same samples, it has
    // always transformed the block first. Otherwise this one does its own transform.
    template <int M> void takeInputSpectraFrom(const NonUniformConvolver<M>& other) noexcept
    {
        leader = &other;
        spectrumOfLeadersBlock = [](const void* c, int64_t b)
        { return static_cast<const NonUniformConvolver<M>*>(c)->spectrumOfBlock(b); };
    }

    // How many 512-tap products run per block besides the newest: shortPartitions - 1 when settled.
    int activeProducts() const noexcept { return activeCount; }

  private:
    // Everything but the buffers back to the state of a fresh convolver.
    void restart() noexcept
    {
        longPartitions.restart();
        moves.restart();
        newestHistoryEntry = 0;
        newestBlock = -1;
        activeCount = 0;
        for (int k = 0; k < N; ++k)
        {
            positionInActive[k] = -1;
            deltaIsZero[k] = false;
        }
        std::fill(std::begin(currentTaps), std::end(currentTaps), NonUniformDetail::silentPartition);
        std::fill(std::begin(referenceTaps), std::end(referenceTaps), NonUniformDetail::silentPartition);
        for (int k = 1; k < shortPartitions; ++k)
            activate(k);
        nextActive = 0;
        writePos = 0;
        samplesSeen = 0;
        deferredBlockPending = false;
        deferredBlockStart = 0;
        nextSegmentEvent = longPartitions.nextEventAt();
    }

    // Applies f(buffer, floats) to every buffer, the segments' included.
    template <typename Function> void forEachBuffer(Function&& f) noexcept
    {
        f(inputHistory.get(), (size_t)(fftSize * N));
        f(spectra.get(), (size_t)(fftSize * N));
        f(buffers.get(), (size_t)(fftSize * bufferCount));
        longPartitions.forEachBuffer(f);
        moves.forEachBuffer(f);
    }

    float* workBuffer() noexcept { return buffers.get(); }
    float* olderProducts() noexcept { return buffers.get() + fftSize; }
    float* outputBlock() noexcept { return buffers.get() + 2 * fftSize; }
    float* overlap() noexcept { return buffers.get() + 2 * fftSize + blockSize; }
    float* transformScratch() noexcept { return buffers.get() + 3 * fftSize; }
    // The sum of the block last completed, transformed back at the deferral point.
    float* inverseBuffer() noexcept { return buffers.get() + 4 * fftSize; }
    static constexpr int bufferCount = 5;

    // `count` output samples from write position `from` on: the output block read behind by the
    // deferral, wrapping round to its end for the samples before the deferral point.
    void copyOutput(float* out, int from, int count) noexcept
    {
        const float* block = outputBlock();
        int at = (from - outputDeferral) & (blockSize - 1);
        while (count > 0)
        {
            const int run = std::min(count, blockSize - at);
            std::memcpy(out, block + at, sizeof(float) * (size_t)run);
            out += run;
            count -= run;
            at = 0;
        }
    }

    float* spectrumOf(int k) noexcept { return spectra.get() + (size_t)k * fftSize; }
    float* historySpectrum(int age) noexcept
    {
        return inputHistory.get() + (size_t)((newestHistoryEntry + age) % N) * fftSize;
    }

    void transformInto(float* spectrum, const float* taps) noexcept
    {
        std::memcpy(spectrum, taps, sizeof(float) * blockSize);
        std::memset(spectrum + blockSize, 0, sizeof(float) * blockSize);
        pffft_transform(fftSetup, spectrum, spectrum, transformScratch(), PFFFT_FORWARD);
        NonUniformDetail::toPairedAndNormalised(spectrum, fftSize);
    }

    // The correction of partition k is the spectrum of its taps less the reference's.
    void refreshCorrection(int k) noexcept
    {
        deltaIsZero[k] = NonUniformDetail::transformCorrection(fftSetup, currentTaps[k], referenceTaps[k],
                                                               spectrumOf(k), transformScratch());
    }

    // The next boundary's moves of corrections (see CorrectionMoves), spread as the products are.
    void stageMoves(int64_t nextBlock) noexcept
    {
        if (!moves.planned(nextBlock))
        {
            CorrectionMoves::Change changes[CorrectionMoves::capacity];
            moves.plan(nextBlock, changes, longPartitions.peekReferencesChangingAt(nextBlock, changes));
        }
        constexpr int spreadOver = blockSize - 1;
        moves.stageUpTo((moves.size() * writePos + spreadOver - 1) / spreadOver, fftSetup, currentTaps,
                        transformScratch());
    }

    void activate(int k) noexcept
    {
        positionInActive[k] = activeCount;
        active[activeCount++] = k;
    }

    // The older products are spread evenly over the first 511 samples of a block, so the
    // boundary sample carries none of them.
    int dueAfter(int samplesWritten) const noexcept
    {
        constexpr int spreadOver = blockSize - 1;
        return (activeCount * samplesWritten + spreadOver - 1) / spreadOver;
    }

    // During a block, partition k meets the block k blocks before the one being written, which
    // is history entry k - 1 until the boundary pushes the new block.
    void accumulateProduct(int k) noexcept
    {
        SpectrumKernels::multiplyAccumulatePaired(historySpectrum(k - 1), spectrumOf(k), olderProducts(), 0,
                                                  fftSize);
    }

    // Only ever before partition k's spectrum is replaced: the spectrum is negated in place and
    // its product added.
    void takeOutProduct(int k) noexcept
    {
        float* spectrum = spectrumOf(k);
        for (int i = 0; i < fftSize; ++i)
            spectrum[i] = -spectrum[i];
        accumulateProduct(k);
    }

    void accumulateActiveUpTo(int end) noexcept
    {
        for (; nextActive < end; ++nextActive)
            accumulateProduct(active[nextActive]);
    }

    void runSegmentEvents() noexcept
    {
        longPartitions.runEvent(samplesSeen, currentTaps);
        nextSegmentEvent = longPartitions.nextEventAt();
    }

    // The history entry the next boundary writes is the oldest, long out of the cache: its lines
    // are fetched part way through the block, so the boundary does not wait for them.
    void warmNextHistoryEntry() noexcept
    {
        const float* next = historySpectrum(N - 1);
        for (int i = 0; i < fftSize; i += 16)
            __builtin_prefetch(next + i, 1, 3);
        nextHistoryEntryWarm = true;
    }

    // Block b joins the history in the paired layout: its spectrum taken from the leader (see
    // takeInputSpectraFrom) when the leader has it, else transformed here.
    void pushInputSpectrum(int64_t b) noexcept
    {
        nextHistoryEntryWarm = false;
        newestHistoryEntry = (newestHistoryEntry + N - 1) % N;
        newestBlock = b;
        if (const float* transformed = leader != nullptr ? spectrumOfLeadersBlock(leader, b) : nullptr)
        {
            std::memcpy(historySpectrum(0), transformed, sizeof(float) * fftSize);
            return;
        }
        float* work = workBuffer();
        pffft_transform(fftSetup, work, work, transformScratch(), PFFFT_FORWARD);
        SpectrumKernels::copySwappingPairedLayout(work, historySpectrum(0), fftSize);
    }

    void processBlockBoundary() noexcept
    {
        accumulateActiveUpTo(activeCount);
        float* work = workBuffer();
        const int64_t block = samplesSeen / blockSize;
        longPartitions.storeBlock(block, work);
        pushInputSpectrum(block);
        float* sum = olderProducts();
        SpectrumKernels::multiplyAccumulatePaired(historySpectrum(0), spectrumOf(0), sum, 0, fftSize);
        SpectrumKernels::copySwappingPairedLayout(sum, inverseBuffer(), fftSize);
        std::memset(sum, 0, sizeof(float) * fftSize);
        // The next block's samples are written over the spectrum; the zero padding goes back.
        std::memset(work + blockSize, 0, sizeof(float) * blockSize);
        deferredBlockStart = block * blockSize;
        deferredBlockPending = true;
        startBlock(block + 1);
        if (outputDeferral == 0)
            finishOutputBlock();
    }

    // The output block now due: y over [512 b, 512 b + 512) for the block b completed last.
    void finishOutputBlock() noexcept
    {
        float* inverse = inverseBuffer();
        pffft_transform(fftSetup, inverse, inverse, transformScratch(), PFFFT_BACKWARD);
        const float* fromLong = longPartitions.outputAt(deferredBlockStart);
        float* out = outputBlock();
        float* tail = overlap();
        for (int j = 0; j < blockSize; ++j)
        {
            out[j] = inverse[j] + tail[j] + fromLong[j];
            tail[j] = inverse[blockSize + j];
        }
        deferredBlockPending = false;
    }

    // Before any product of block b: move corrections to rebuilt references, and drop the
    // corrections that have become zero.
    void startBlock(int64_t b) noexcept
    {
        moveCorrectionsToReference(longPartitions, b);
        int kept = 0;
        for (int i = 0; i < activeCount; ++i)
        {
            const int k = active[i];
            if (k >= shortPartitions && deltaIsZero[k])
            {
                positionInActive[k] = -1;
                continue;
            }
            positionInActive[k] = kept;
            active[kept++] = k;
        }
        activeCount = kept;
        nextActive = 0;
    }

    // A long partition rebuilt for the window starting at block w m is in use for the input
    // block that meets sub-partition r in output block w m + r; from that block on, the
    // correction of sub-partition r is taken against the snapshot the rebuild was made from.
    void moveCorrectionsToReference(NonUniformDetail::LongPartitionSegment& segment, int64_t b) noexcept
    {
        CorrectionMoves::Change changes[CorrectionMoves::capacity];
        const int changed = segment.referencesChangingAt(b, changes);
        for (int c = 0; c < changed; ++c)
        {
            const int k = changes[c].subPartition;
            referenceTaps[k] = changes[c].taps;
            if (!moves.takeStaged(b, k, referenceTaps[k], currentTaps[k], spectrumOf(k), deltaIsZero[k]))
                refreshCorrection(k);
            if (!deltaIsZero[k] && positionInActive[k] < 0)
                activate(k);
        }
    }

    PFFFT_Setup* fftSetup; // shared, read only
    NonUniformDetail::Floats inputHistory, spectra, buffers;
    NonUniformDetail::LongPartitionSegment longPartitions;
    using CorrectionMoves = NonUniformDetail::CorrectionMoves;
    CorrectionMoves moves;
    static constexpr size_t tableSize = (size_t)spannedPartitions;
    int active[tableSize] = {};
    int positionInActive[tableSize] = {};
    bool deltaIsZero[tableSize] = {};
    // The taps each partition holds, and those the long partitions' spectra were made from: the
    // caller's own, never copied.
    const float* currentTaps[tableSize] = {};
    const float* referenceTaps[tableSize] = {};
    int activeCount = 0;
    int nextActive = 0;
    int newestHistoryEntry = 0;
    int64_t newestBlock = -1;     // the input block the newest history entry holds, -1 for none
    const void* leader = nullptr; // see takeInputSpectraFrom
    const float* (*spectrumOfLeadersBlock)(const void*, int64_t) = nullptr;
    int writePos = 0;
    int64_t samplesSeen = 0;
    int64_t nextSegmentEvent = 0; // the input sample at which a long-partition segment has work
    bool nextHistoryEntryWarm = false;
    int outputDeferral = 0;            // see deferOutput
    bool deferredBlockPending = false; // a completed block's inverse transform is still to do
    int64_t deferredBlockStart = 0;    // the first output sample of that block
    bool holdsState = false;           // buffers written since the last reset
    bool pagesInPlace = false;         // every buffer's pages mapped
};

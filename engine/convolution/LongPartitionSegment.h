#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "PartitionSpectra.h"
#include "StagedTransform.h"

namespace NonUniformDetail
{
// A partition of B = 512 m taps that starts 2 B into the IR (or later) has a whole period of B
// samples between the end of the input block it meets and the first output sample it feeds: its
// forward transform, products and inverse transform are done a little at a time in that period,
// never at a 512-sample boundary. The transforms run one radix pass at a time, a pass per 64-sample
// slice, so that no callback of 64 samples carries a whole large transform. One segment is a run of such
// partitions of one size, overlap-add over transforms of 2 B points. Its IR spectra are a reference the
// caller keeps in step with: a rebuilt partition's spectrum counts for the whole of the period it
// takes effect in, one partition at a time (rebase).
class LongPartitionSegment
{
  public:
    // Where in a period of B samples each piece of work falls, in the period's usable 64-sample
    // slices: the first seven of every 512-block, the eighth being the one that carries the
    // 512-sample boundary. Slice u is block u / 7, slice u % 7 of it. A transform takes one slice
    // per stage, every stageStride-th slice from its first on: the two lanes' stages interleave
    // and a transform spreads over three 512-blocks, so that no block carries all of one lane's.
    // Rebuilds run a stage per usable slice of one parity (a lane's own), one rebuild at a time.
    struct Timing
    {
        int forwardSlice, inverseSlice, rebuildParity;
    };
    static constexpr int usableSlicesPerBlock = 7;
    static constexpr int stageStride = 3;
    static constexpr int sliceSamples = convolutionBlockSize / 8;
    // The sample of the period at which the work of usable slice u is done: mid-slice.
    static constexpr int positionOfSlice(int u) noexcept
    {
        return u / usableSlicesPerBlock * convolutionBlockSize + u % usableSlicesPerBlock * sliceSamples +
               sliceSamples / 2;
    }
    static constexpr int slotCount = 24;
    // Products are advanced every this many samples between the two transforms.
    static constexpr int productStride = sliceSamples;
    static constexpr int maxBlocksPerPartition = 16;

    struct RebaseSlot
    {
        enum class State
        {
            idle,
            building, // the spectrum being transformed, a stage per rebuild slice
            ready,    // spectrum and snapshot of the partition's taps made, waiting for a period start
            switching // spectrum in use; the correction moves to the snapshot one block at a time
        } state = State::idle;
        int partition = -1;
        int64_t firstSwitchBlock = 0;
        float* spectrum = nullptr;
        bool silent = false; // the spectrum is all zeros (whatever the buffer holds) and not read
        // The taps of the partition's sub-partitions the spectrum was made from: the caller's,
        // which stay in place while they are loaded.
        const float* snapshot[maxBlocksPerPartition] = {};
    };

    // Sub-partitions from subPartitionsHeld on are never loaded (zero taps for good).
    LongPartitionSegment(int blocksPerPartition, int firstSubPartition, int partitionCount,
                         int subPartitionsHeld, Timing workTiming);

    // Where the work falls: the slices of the period.
    void setTiming(const Timing& newTiming) noexcept
    {
        timing = newTiming;
        placeEvents();
        nextEventTime = count == 0 ? never : nextEventAfter(0);
    }
    bool covers(int subPartition) const noexcept
    {
        return subPartition >= first && subPartition < first + m * count;
    }

    // Applies f(buffer, floats) to every buffer. A segment with no partitions holds none.
    template <typename Function> void forEachBuffer(Function&& f) noexcept
    {
        f(rawInput.get(), 2 * heldB);
        f(inputSpectra.get(), 2 * heldB * (size_t)count);
        f(irSpectraStorage.get(), 2 * heldB * (size_t)(count + slotCount));
        f(accumulator.get(), 2 * heldB);
        f(windows.get(), 2 * heldB);
        f(overlap.get(), heldB);
        f(scratch.get(), 2 * heldB);
        f(rebuildScratch.get(), 2 * heldB);
    }

    // Everything but the buffers back to the state of a fresh segment.
    void restart() noexcept;

    // A load into sub-partition `subPartition` at input sample `now`: its partition is stale until rebuilt
    // (LongPartitionRebuild.cpp).
    void noteLoad(int subPartition, int64_t now) noexcept;

    // The 512-sample output block that starts at output sample `start` (a multiple of 512).
    const float* outputAt(int64_t start) const noexcept
    {
        if (count == 0)
            return silentPartition;
        const int64_t window = start / B;
        return windows.get() + (size_t)B * (size_t)(window & 1) + (size_t)(start - window * B);
    }

    // The 512 input samples of block b, stored at the boundary that ends it.
    void storeBlock(int64_t b, const float* samples) noexcept
    {
        if (count == 0)
            return;
        const int64_t start = b * convolutionBlockSize;
        const int64_t periodIndex = start / B;
        float* destination =
            rawInput.get() + (size_t)(B * (int)(periodIndex & 1)) + (size_t)(start - periodIndex * B);
        std::memcpy(destination, samples, sizeof(float) * convolutionBlockSize);
    }

    static constexpr int64_t never = INT64_MAX;
    // The input sample at which this segment next has work to do.
    int64_t nextEventAt() const noexcept { return nextEventTime; }

    // The work that falls on input sample t (== nextEventAt()). `currentTaps[k]` are the taps
    // sub-partition k holds now, for the rebuilds' snapshots.
    void runEvent(int64_t t, const float* const* currentTaps) noexcept;

    // A sub-partition whose long partition was rebuilt from `taps`: from the block asked about on,
    // its correction is taken against these.
    struct ReferenceChange
    {
        int subPartition;
        const float* taps;
    };
    // The changes that take effect at block b, in the order of the
    // slots; `changes` holds slotCount. Returns how many (LongPartitionTakeEffect.cpp).
    int referencesChangingAt(int64_t b, ReferenceChange* changes) noexcept;

  private:
    int forwardAt(int stage) const noexcept { return forwardPosition[stage]; }
    int inverseAt(int stage) const noexcept { return inversePosition[stage]; }
    // The products run between the forward transform's last stage and the inverse's first.
    int productsFrom() const noexcept { return forwardAt(stages - 1); }
    int productsTo() const noexcept { return inverseAt(0); }
    int64_t totalMacFloats() const noexcept { return (int64_t)count * 2 * B; }
    float* inputSpectrum(int age) noexcept
    {
        return inputSpectra.get() + (size_t)(2 * B * ((newestInput + age) % count));
    }

    // The period (LongPartitionPeriod.cpp).
    void placeEvents() noexcept;
    int64_t productsDueAt(int q) const noexcept;
    void widenProductSpan(int q) noexcept;
    int64_t spanOfProducts() const noexcept;
    int nextEventAfter(int q) const noexcept;
    void startPeriod(int64_t periodIndex) noexcept;
    void runForwardStage(int stage, int64_t periodIndex) noexcept;
    void advanceProducts(int64_t due) noexcept;
    void runInverseStage(int stage, int64_t periodIndex) noexcept;
    void finishWindow(float* acc, int64_t periodIndex) noexcept;

    // The rebuild schedule (LongPartitionRebuild.cpp).
    bool loadedWhole(int j) const noexcept;
    bool isRebuildSlot(int q) const noexcept;
    int nextRebuildSlotFrom(int q) const noexcept;
    int quietBeforeRebuild() const noexcept;
    void advanceRebuild(int64_t now, const float* const* currentTaps) noexcept;
    void startRebuild(int64_t now, int q, const float* const* currentTaps) noexcept;
    static bool holdsOnlyZeros(const float* taps) noexcept;
    int finishingPosition(int q) const noexcept;
    bool productStillAheadAt(int j, int q) const noexcept;
    bool isInSlot(int j) const noexcept;

    // Taking effect (LongPartitionTakeEffect.cpp).
    void takeEffect(RebaseSlot& s, int q, int64_t periodIndex) noexcept;
    // The products of a partition summed with its old spectrum before it took effect, redone with
    // the change of spectrum a part per product step, so that no callback carries a whole one.
    struct PendingRedo
    {
        int partition;
        float* change; // the slot's old spectrum, turned into the change part by part
        const float* now;
        int64_t done, total;
        bool oldSilent, newSilent;
    };
    void advanceRedos(int q) noexcept;
    void finishRedos() noexcept;
    void finishRedosOf(int j) noexcept;
    void redoPart(PendingRedo& r, int64_t floats) noexcept;
    void dropFinishedRedos() noexcept;
    void rebuilt(RebaseSlot& s, int q, int64_t periodIndex) noexcept;
    bool productStillAhead(int j, int q) const noexcept;

    const int m, held, B, first, count, storedCount;
    const size_t heldB; // B, or 0 in a segment with no partitions
    Timing timing;
    Setup setup;
    const int stages; // of each transform
    static constexpr int maxStages = 16;
    int forwardPosition[maxStages] = {}, inversePosition[maxStages] = {};
    int fixedEvents[2 * maxStages + 1] = {};
    int fixedEventCount = 0;
    // The staged transforms' work in progress, and the rebuilds' own, which may fall between stages.
    Floats scratch, rebuildScratch, rawInput, inputSpectra, irSpectraStorage, accumulator, windows, overlap;
    std::unique_ptr<float*[]> irSpectrum;
    std::unique_ptr<bool[]> stale;
    // Partitions whose spectrum in use is all zeros: their products are left out (the tail of
    // every IR shorter than the slot).
    std::unique_ptr<bool[]> silent;
    std::unique_ptr<uint32_t[]> loadedSinceRebuild; // a bit per sub-partition
    std::unique_ptr<int64_t[]> lastLoad;
    RebaseSlot slot[slotCount];
    PendingRedo pendingRedo[slotCount] = {};
    int pendingRedoCount = 0;
    int newestInput = 0;
    int64_t macDone = 0;
    // The products this period spreads evenly: fixed at its start, widened when a partition beyond
    // them stops being silent later in the period (widenProductSpan).
    int64_t productSpan = 0;
    int productAnchor = 0;          // where the even advance of the products (re)started,
    int64_t productsAtAnchor = 0;   // and the products due there
    int staleCount = 0;             // partitions whose taps changed since their spectrum was made
    RebaseSlot* building = nullptr; // the rebuild in progress, and the stage it is at
    int buildStage = 0;
    int64_t nextEventTime = 0;
};
} // namespace NonUniformDetail

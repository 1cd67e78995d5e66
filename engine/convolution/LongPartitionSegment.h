#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "InputSpectrumRing.h"
#include "LongPartitionSchedule.h"
#include "PartitionRebuilds.h"
#include "PartitionSpectra.h"
#include "ProductProgress.h"
#include "SpectrumRedos.h"
#include "StagedTransform.h"

namespace NonUniformDetail
{
// A partition of B = 512 m taps that starts 2 B into the IR (or later) has a whole period of B
// samples between the end of the input block it meets and the first output sample it feeds: its
// forward transform, products and inverse transform are done a little at a time in that period,
// never at a 512-sample boundary (LongPartitionSchedule). One segment is a run of such partitions
// of one size, overlap-add over transforms of 2 B points. Its IR spectra are a reference the caller
// keeps in step with: a rebuilt partition's spectrum (PartitionRebuilds) counts for the whole of
// the period it takes effect in, one partition at a time, the products already summed with the old
// one redone (SpectrumRedos).
class LongPartitionSegment
{
  public:
    using Timing = LongPartitionSchedule::Timing;
    using ReferenceChange = PartitionRebuilds::ReferenceChange;
    static constexpr int slotCount = PartitionRebuilds::slotCount;

    // Sub-partitions from subPartitionsHeld on are never loaded (zero taps for good).
    LongPartitionSegment(int blocksPerPartition, int firstSubPartition, int partitionCount,
                         int subPartitionsHeld, Timing workTiming);

    // Where the work falls: the slices of the period.
    void setTiming(const Timing& newTiming) noexcept
    {
        schedule.setTiming(newTiming);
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
        f(inputSpectra.buffer(), inputSpectra.floats());
        f(irSpectraStorage.get(), 2 * heldB * (size_t)(count + slotCount));
        f(accumulator.get(), 2 * heldB);
        f(windows.get(), 2 * heldB);
        f(overlap.get(), heldB);
        f(scratch.get(), 2 * heldB);
        f(rebuilds.scratchBuffer(), 2 * heldB);
    }

    // Everything but the buffers back to the state of a fresh segment.
    void restart() noexcept;

    // A load into sub-partition `subPartition` at input sample `now`: its partition is stale until rebuilt.
    void noteLoad(int subPartition, int64_t now) noexcept { rebuilds.noteLoad(subPartition, now); }
    // Taps expected to be loaded into `subPartition` at about input sample `at`.
    void expect(int subPartition, const float* taps, int64_t at) noexcept
    {
        rebuilds.expect(subPartition, taps, at);
    }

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

    // The changes of reference that take effect at block b, in the order of the rebuild slots;
    // `changes` holds slotCount. Returns how many.
    int referencesChangingAt(int64_t b, ReferenceChange* changes) noexcept
    {
        return rebuilds.referencesChangingAt(b, changes);
    }
    int peekReferencesChangingAt(int64_t b, ReferenceChange* changes) const noexcept
    {
        return rebuilds.peekReferencesChangingAt(b, changes);
    }

  private:
    int64_t totalMacFloats() const noexcept { return (int64_t)count * 2 * B; }
    int nextEventAfter(int q) const noexcept { return schedule.nextEventAfter(q, rebuilds.pending()); }

    // The period.
    void startPeriod(int64_t periodIndex) noexcept;
    void prepareForward(int64_t periodIndex) noexcept;
    void runForwardStage(int stage) noexcept;
    void advanceProducts(int64_t due) noexcept;
    void prepareInverse() noexcept;
    void runInverseStage(int stage) noexcept;
    void finishWindow(float* acc, int64_t periodIndex) noexcept;
    int64_t spanOfProducts() const noexcept;

    // Taking effect: a rebuilt spectrum replaces the partition's for the whole of a period.
    void rebuilt(RebuildSlot& s, int q, int64_t periodIndex) noexcept;
    void takeEffect(RebuildSlot& s, int q, int64_t periodIndex) noexcept;

    const int m, B, first, count, storedCount;
    const size_t heldB; // B, or 0 in a segment with no partitions
    Setup ownedSetup;   // only for a size the convolvers share no set-up of
    PFFFT_Setup* setup; // shared, read only
    LongPartitionSchedule schedule;
    // The period's transforms' work in progress.
    Floats scratch, rawInput;
    InputSpectrumRing inputSpectra;
    Floats irSpectraStorage, accumulator, windows, overlap;
    std::unique_ptr<float*[]> irSpectrum;
    // Partitions whose spectrum in use is all zeros: their products are left out (the tail of
    // every IR shorter than the slot).
    std::unique_ptr<bool[]> silent;
    PartitionRebuilds rebuilds;
    SpectrumRedos redos;
    ProductProgress products;
    int64_t nextEventTime = 0;
};
} // namespace NonUniformDetail

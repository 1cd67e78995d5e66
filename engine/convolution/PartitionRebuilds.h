#pragma once

#include <cstdint>
#include <memory>

#include "LongPartitionSchedule.h"
#include "PartitionSpectra.h"
#include "ProductProgress.h"

namespace NonUniformDetail
{
// The rebuilds of a segment's long partitions whose taps were loaded or are expected: which
// partition is rebuilt next, when (a rebuild slot of the lane's parity: a planned rebuild from
// expected taps once due, a stale partition after the loads into it have gone quiet or made it
// whole), and its spectrum transformed a stage at a time in a slot of its own; a slot
// then holds the new spectrum until it takes effect and the taps it was made from until the
// convolver's corrections have moved to them.
struct RebuildSlot
{
    // The most sub-partitions a long partition holds (the convolver's are 16 blocks of 512).
    static constexpr int maxBlocksPerPartition = 16;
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
    // The taps of the partition's sub-partitions the spectrum was made from: the caller's, which
    // stay in place while they are loaded.
    const float* snapshot[maxBlocksPerPartition] = {};
};

class PartitionRebuilds
{
  public:
    // Rebuilds in flight at once. A slot is held from the start of its rebuild to the end of the
    // period after the one its spectrum takes effect in: at most three periods (a rebuild started
    // in one finishes in it or early in the next, 14 usable slices later). One rebuild transforms
    // at a time, a stage per usable slice of the lane's parity: 56 of the 112 slices of an
    // 8192-sample period over 7 stages, 8 rebuilds a period; 3 x 8 = 24 slots never keep a
    // rebuild of taps waiting. Fewer only make a load's corrections last longer (more products per
    // block). Pinned by LongPartitionSchedule.HasRoomForEveryStageAndASlotForEveryRebuildInFlight;
    // CorrectionsVanishOnceTheLongPartitionsAreRebuilt holds how soon a whole load settles.
    static constexpr int slotCount = 24;

    // Partition j holds sub-partitions first + j m to first + j m + m - 1; those from
    // subPartitionsHeld on are never loaded (zero taps for good).
    PartitionRebuilds(int blocksPerPartition, int firstSubPartition, int partitionCount,
                      int subPartitionsHeld, size_t spectrumFloats);

    // Back to no rebuild and nothing stale; slot s's spectrum at slotSpectra + s spectrumFloats.
    void restart(float* slotSpectra) noexcept;

    // A load into sub-partition `subPartition` at input sample `now`: its partition is stale until
    // rebuilt (or until it holds again the taps its spectrum was made from).
    void noteLoad(int subPartition, int64_t now) noexcept;

    // Taps to be loaded into sub-partition `subPartition` at about input sample `at` (see
    // NonUniformConvolver::expectPartition). Once the last sub-partition of a partition is
    // expected, the partition is planned to be rebuilt from the expected taps ahead of their loads.
    void expect(int subPartition, const float* taps, int64_t at) noexcept;

    // A rebuild in progress, or a stale or expected partition waiting for one.
    bool pending() const noexcept { return building != nullptr || staleCount > 0 || plannedCount > 0; }

    // The work of the rebuild slot at input sample `now`, position q of its period: one stage of
    // the rebuild in progress, or the start of one (the partition's taps, `currentTaps[k]` for
    // sub-partition k, taken as they are now). Returns the slot whose spectrum is now made, if any.
    RebuildSlot* advance(int64_t now, int q, const float* const* currentTaps, PFFFT_Setup* setup,
                         const LongPartitionSchedule& schedule, const ProductProgress& products) noexcept;

    RebuildSlot* begin() noexcept { return slot; }
    RebuildSlot* end() noexcept { return slot + slotCount; }

    // A sub-partition whose long partition was rebuilt from `taps`: from the block asked about on,
    // its correction is taken against these.
    struct ReferenceChange
    {
        int subPartition;
        const float* taps;
    };
    // The changes that take effect at block b, in the order of the slots; `changes` holds
    // slotCount. Returns how many.
    int referencesChangingAt(int64_t b, ReferenceChange* changes) noexcept;
    // The same changes, asked ahead of block b: nothing is marked done.
    int peekReferencesChangingAt(int64_t b, ReferenceChange* changes) const noexcept;

    float* scratchBuffer() noexcept { return scratch.get(); }

  private:
    int heldIn(int j) const noexcept;
    void plan(int j) noexcept;
    int choosePlanned(int64_t now) const noexcept;
    int chooseStale(int64_t now, int q, const LongPartitionSchedule& schedule,
                    const ProductProgress& products) noexcept;
    bool holdsWhatItWasBuiltFrom(int j, const float* const* currentTaps) const noexcept;
    bool loadedWhole(int j) const noexcept;
    int quietBeforeRebuild() const noexcept;
    RebuildSlot* start(int64_t now, int q, const float* const* currentTaps,
                       const LongPartitionSchedule& schedule, const ProductProgress& products) noexcept;
    void settleStale(int j) noexcept;
    static bool holdsOnlyZeros(const float* taps) noexcept;
    bool isInSlot(int j) const noexcept;

    const int m, held, B, first, count;
    const size_t spectrumFloats; // of a slot's spectrum: 2 B, or 0 in a segment with no partitions
    // The rebuilds' transforms' own work in progress, which may fall between the period's stages.
    Floats scratch;
    std::unique_ptr<bool[]> stale;
    std::unique_ptr<uint32_t[]> loadedSinceRebuild; // a bit per sub-partition
    std::unique_ptr<int64_t[]> lastLoad;
    // Per sub-partition: the taps the latest rebuild of its partition was made from, and the taps
    // expected next with the sample they are expected at (null if none).
    std::unique_ptr<const float*[]> builtFrom, expectedTaps;
    std::unique_ptr<int64_t[]> expectedAt;
    // Per partition: the sample from which its rebuild from expected taps is due (never if none).
    std::unique_ptr<int64_t[]> plannedFrom;
    RebuildSlot slot[slotCount];
    int plannedCount = 0;            // partitions with a planned rebuild from expected taps
    int staleCount = 0;              // partitions whose taps changed since their spectrum was made
    RebuildSlot* building = nullptr; // the rebuild in progress, and the stage it is at
    int buildStage = 0;
};
} // namespace NonUniformDetail

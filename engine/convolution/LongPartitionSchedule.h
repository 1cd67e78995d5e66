#pragma once

#include "ConvolutionBlock.h"

namespace NonUniformDetail
{
// Where in a long partition's period of B samples each piece of its work falls, in the period's
// usable 64-sample slices: the first seven of every 512-block, the eighth being the one that
// carries the 512-sample boundary. Slice u is block u / 7, slice u % 7 of it. A transform takes one
// slice per stage, every stageStride-th slice from its first on: the two lanes' stages interleave
// and a transform spreads over three 512-blocks, so that no block carries all of one lane's.
// Rebuilds run a stage per usable slice of one parity (a lane's own), one rebuild at a time, a
// quarter into the slice: where a callback carries fewer samples than a slice (96 kHz and up in
// small blocks), a rebuild's stage then lands in the slice's first half, with the products, and the
// transforms' own stages in its second, rather than both in one callback. The products advance
// every productStride samples between the two transforms. Positions are samples of the period, 0
// to B - 1.
class LongPartitionSchedule
{
  public:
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
    // Where in its slice a rebuild's stage is done (see above).
    static constexpr int rebuildOffset = sliceSamples / 4;
    // Products are advanced every this many samples between the two transforms.
    static constexpr int productStride = sliceSamples;
    // The most stages a transform may take: room for the positions of each. A real transform of
    // 2 B = 16384 points (the convolver's 8192-tap partitions) takes 7, one of 32768 takes 8
    // (stagedTransformStageCount); a partition size that needed more makes the constructor throw
    // rather than overrun. Pinned by
    // LongPartitionSchedule.HasRoomForEveryStageAndASlotForEveryRebuildInFlight.
    static constexpr int maxStages = 16;

    // Throws std::bad_alloc if the transforms take more than maxStages stages.
    LongPartitionSchedule(int periodSamples, int stagesPerTransform, const Timing& workTiming);

    void setTiming(const Timing& newTiming) noexcept
    {
        timing = newTiming;
        placeEvents();
    }
    int stageCount() const noexcept { return stages; }
    int forwardAt(int stage) const noexcept { return forwardPosition[stage]; }
    int inverseAt(int stage) const noexcept { return inversePosition[stage]; }
    // The work a transform does besides its radix passes is done apart from them, half a slice
    // before its first stage or after its last: where a callback holds half a slice (96 kHz and up
    // in small blocks) it lands in a callback of its own. Before the forward transform the input
    // block is copied in; after it the spectrum's layout is swapped. Before the inverse one the
    // products are finished and the sum's layout swapped; after it the window is overlap-added.
    int forwardPrepareAt() const noexcept { return forwardAt(0) - sliceSamples / 2; }
    int forwardFinishAt() const noexcept { return forwardAt(stages - 1) + sliceSamples / 2; }
    int inversePrepareAt() const noexcept { return inverseAt(0) - sliceSamples / 2; }
    int inverseFinishAt() const noexcept { return inverseAt(stages - 1) + sliceSamples / 2; }
    // The products run between the forward transform's finish and the inverse's preparation.
    int productsFrom() const noexcept { return forwardFinishAt(); }
    int productsTo() const noexcept { return inversePrepareAt(); }
    bool isRebuildSlot(int q) const noexcept;
    // The next rebuild slot from q on; B if none is left in the period.
    int nextRebuildSlotFrom(int q) const noexcept;
    // Where in the period a rebuild started at q finishes (B or more: in a later period).
    int finishingPosition(int q) const noexcept;
    // The first position from q on at which anything is to be done in a period, rebuild slots
    // counted only while a rebuild is pending; the next period's start (B) if none.
    int nextEventAfter(int q, bool rebuildPending) const noexcept;

  private:
    void placeEvents() noexcept;

    const int B, stages;
    Timing timing;
    int forwardPosition[maxStages] = {}, inversePosition[maxStages] = {};
    // The work that falls at the same place in every period, in order: the period start, then the
    // two transforms, each with its preparation and finish.
    int fixedEvents[2 * maxStages + 5] = {};
    int fixedEventCount = 0;
};
} // namespace NonUniformDetail

/*
 * Lays out one period's work on sample positions and finds where the next piece falls.
 * Construction and each timing change fill a table of fixed events; nextEventAfter merges it with
 * product steps and rebuild slots, both computed on demand. The searches return B when the period
 * holds nothing more.
 */
#include "LongPartitionSchedule.h"

#include <new>

namespace NonUniformDetail
{
LongPartitionSchedule::LongPartitionSchedule(int periodSamples, int stagesPerTransform,
                                             const Timing& workTiming)
    : B(periodSamples), stages(stagesPerTransform), timing(workTiming)
{
    // Must precede placeEvents, which fills the fixed-size position arrays without a bound check.
    if (stages > maxStages)
        throw std::bad_alloc();
    placeEvents();
}

void LongPartitionSchedule::placeEvents() noexcept
{
    fixedEventCount = 0;
    for (int k = 0; k < stages; ++k)
    {
        forwardPosition[k] = positionOfSlice(timing.forwardSlice + stageStride * k);
        inversePosition[k] = positionOfSlice(timing.inverseSlice + stageStride * k);
    }
    // Entries go in by ascending position, since nextEventAfter stops at the first one not before
    // q.
    fixedEvents[fixedEventCount++] = 0;
    fixedEvents[fixedEventCount++] = forwardPrepareAt();
    for (int k = 0; k < stages; ++k)
        fixedEvents[fixedEventCount++] = forwardPosition[k];
    fixedEvents[fixedEventCount++] = forwardFinishAt();
    fixedEvents[fixedEventCount++] = inversePrepareAt();
    for (int k = 0; k < stages; ++k)
        fixedEvents[fixedEventCount++] = inversePosition[k];
    fixedEvents[fixedEventCount++] = inverseFinishAt();
}

bool LongPartitionSchedule::isRebuildSlot(int q) const noexcept
{
    const int inBlock = q % convolutionBlockSize;
    const int slice = inBlock / sliceSamples;
    // Counting only usable slices carries the parity across blocks: q = 592 is slice 1 of block 1,
    // so u = 8, even.
    const int u = q / convolutionBlockSize * usableSlicesPerBlock + slice;
    return inBlock % sliceSamples == rebuildOffset && slice < usableSlicesPerBlock &&
           u % 2 == timing.rebuildParity;
}

int LongPartitionSchedule::nextRebuildSlotFrom(int q) const noexcept
{
    constexpr int offset = rebuildOffset;
    for (int at = q <= offset ? offset
                              : (q - offset + sliceSamples - 1) / sliceSamples * sliceSamples + offset;
         at < B; at += sliceSamples)
        if (isRebuildSlot(at))
            return at;
    return B;
}

int LongPartitionSchedule::finishingPosition(int q) const noexcept
{
    int at = q;
    // Each stage takes the first slot strictly after the last position, so a slot at q itself does
    // not count.
    for (int step = 0; step < stages && at < B; ++step)
        at = nextRebuildSlotFrom(at + 1);
    return at;
}

int LongPartitionSchedule::nextEventAfter(int q, bool rebuildPending) const noexcept
{
    int next = B;
    auto consider = [&](int at)
    {
        if (at >= q && at < next)
            next = at;
    };
    for (int e = 0; e < fixedEventCount; ++e)
        if (fixedEvents[e] >= q)
        {
            next = fixedEvents[e];
            break;
        }
    if (rebuildPending)
        consider(nextRebuildSlotFrom(q));
    // Steps lie strictly between the bounds: if productsFrom() is 1408, the first is 1472.
    // Rounding up can reach productsTo(), already a fixed event.
    if (q > productsFrom() && q < productsTo())
        consider((q + productStride - 1) / productStride * productStride);
    else if (q <= productsFrom())
        consider((productsFrom() / productStride + 1) * productStride);
    return next;
}
} // namespace NonUniformDetail

#include "LongPartitionSegment.h"

#include <algorithm>
#include <cstring>
#include <utility>

// The rebuild schedule: which stale partition is rebuilt next, when (a rebuild slot of the lane's
// parity, after the loads into it have gone quiet or made it whole), and its transform a stage at a
// time; a finished rebuild is handed to the take-effect logic.

namespace NonUniformDetail
{
void LongPartitionSegment::noteLoad(int subPartition, int64_t now) noexcept
{
    const int j = (subPartition - first) / m;
    if (!stale[(size_t)j])
        ++staleCount;
    stale[(size_t)j] = true;
    lastLoad[(size_t)j] = now;
    loadedSinceRebuild[(size_t)j] |= 1u << (subPartition - first - j * m);
}

// Every sub-partition of partition j that can hold taps has been loaded since its last
// rebuild: a switch has most likely loaded it whole.
bool LongPartitionSegment::loadedWhole(int j) const noexcept
{
    const int heldHere = std::min(m, held - (first + j * m));
    return loadedSinceRebuild[(size_t)j] == (1u << heldHere) - 1u;
}

bool LongPartitionSegment::isRebuildSlot(int q) const noexcept
{
    const int inBlock = q % convolutionBlockSize;
    const int slice = inBlock / sliceSamples;
    const int u = q / convolutionBlockSize * usableSlicesPerBlock + slice;
    return inBlock % sliceSamples == sliceSamples / 2 && slice < usableSlicesPerBlock &&
           u % 2 == timing.rebuildParity;
}

// The next rebuild slot from q on; B if none is left in the period.
int LongPartitionSegment::nextRebuildSlotFrom(int q) const noexcept
{
    constexpr int mid = sliceSamples / 2;
    for (int at = q <= mid ? mid : (q - mid + sliceSamples - 1) / sliceSamples * sliceSamples + mid; at < B;
         at += sliceSamples)
        if (isRebuildSlot(at))
            return at;
    return B;
}

// A partition is rebuilt once every sub-partition of it has been loaded since its last rebuild,
// or else once no load has touched it for this long: loads that come closer together are taken
// to be one IR switch still loading it, and a rebuild then would be wasted.
int LongPartitionSegment::quietBeforeRebuild() const noexcept
{
    return B / 4;
}

// One step of the rebuild in progress, or the start of one: a stale partition that has been
// loaded whole, or that no load has touched for a while, is taken, its taps now copied, then
// transformed a stage per rebuild slot. If the period's products are not all summed when its
// spectrum is done, it takes effect at once rather than at the next period start; partitions
// whose products are expected to be still ahead by then go first, as they need no redo.
void LongPartitionSegment::advanceRebuild(int64_t now, const float* const* currentTaps) noexcept
{
    const int64_t periodIndex = now / B;
    const int q = (int)(now - periodIndex * B);
    if (building == nullptr)
    {
        startRebuild(now, q, currentTaps);
        return;
    }
    RebaseSlot& s = *building;
    runTransformStage(setup.get(), s.spectrum, rebuildScratch.get(), buildStage, PFFFT_FORWARD);
    if (++buildStage < stages)
        return;
    toPairedAndNormalised(s.spectrum, 2 * B);
    building = nullptr;
    rebuilt(s, q, periodIndex);
}

void LongPartitionSegment::startRebuild(int64_t now, int q, const float* const* currentTaps) noexcept
{
    RebaseSlot* free = nullptr;
    for (auto& s : slot)
        if (s.state == RebaseSlot::State::idle)
        {
            free = &s;
            break;
        }
    if (free == nullptr || staleCount == 0)
        return;
    const int done = finishingPosition(q);
    int chosen = -1;
    for (int j = 0; j < count; ++j)
    {
        if (!stale[(size_t)j] || (now - lastLoad[(size_t)j] < quietBeforeRebuild() && !loadedWhole(j)) ||
            isInSlot(j))
            continue;
        if (productStillAheadAt(j, done))
        {
            chosen = j;
            break;
        }
        if (chosen < 0)
            chosen = j;
    }
    if (chosen < 0)
        return;
    RebaseSlot& s = *free;
    s.silent = true;
    for (int r = 0; r < m; ++r)
    {
        s.snapshot[r] = currentTaps[first + chosen * m + r];
        s.silent = s.silent && holdsOnlyZeros(s.snapshot[r]);
    }
    s.partition = chosen;
    stale[(size_t)chosen] = false;
    loadedSinceRebuild[(size_t)chosen] = 0;
    --staleCount;
    if (s.silent)
    {
        // Nothing to transform: the partition's products are left out from now on.
        rebuilt(s, q, now / B);
        return;
    }
    for (int r = 0; r < m; ++r)
        std::memcpy(s.spectrum + (size_t)(r * convolutionBlockSize), s.snapshot[r],
                    sizeof(float) * convolutionBlockSize);
    zero(s.spectrum + B, (size_t)B);
    s.state = RebaseSlot::State::building;
    building = &s;
    buildStage = 0;
}

// Whether a sub-partition's taps are all zero (of either sign; a NaN is not), read whole
// without a branch per tap.
bool LongPartitionSegment::holdsOnlyZeros(const float* taps) noexcept
{
    uint32_t any = 0;
    for (int i = 0; i < convolutionBlockSize; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, taps + i, sizeof(bits));
        any |= bits << 1;
    }
    return any == 0;
}

// Where in the period a rebuild started at q finishes (B or more: in a later period).
int LongPartitionSegment::finishingPosition(int q) const noexcept
{
    int at = q;
    for (int step = 0; step < stages && at < B; ++step)
        at = nextRebuildSlotFrom(at + 1);
    return at;
}

// Whether partition j's products of this period will still be ahead at position q, as the
// products advance evenly from productsFrom() to productsTo().
bool LongPartitionSegment::productStillAheadAt(int j, int q) const noexcept
{
    if (q >= B)
        return false;
    if (q <= productsFrom())
        return true;
    if (q >= productsTo())
        return false;
    const int64_t expected = productsDueAt(q);
    return expected + 16 <= (int64_t)j * 2 * B;
}

bool LongPartitionSegment::isInSlot(int j) const noexcept
{
    for (const auto& s : slot)
        if (s.state != RebaseSlot::State::idle && s.partition == j)
            return true;
    return false;
}
} // namespace NonUniformDetail

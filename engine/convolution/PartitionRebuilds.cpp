#include "PartitionRebuilds.h"

#include <algorithm>
#include <cstring>

#include "StagedTransform.h"

namespace NonUniformDetail
{
PartitionRebuilds::PartitionRebuilds(int blocksPerPartition, int firstSubPartition, int partitionCount,
                                     int subPartitionsHeld, size_t slotSpectrumFloats)
    : m(blocksPerPartition), held(subPartitionsHeld), B(blocksPerPartition * convolutionBlockSize),
      first(firstSubPartition), count(partitionCount), spectrumFloats(slotSpectrumFloats),
      scratch(allocateFloats(slotSpectrumFloats)),
      stale(std::make_unique<bool[]>((size_t)std::max(partitionCount, 1))),
      loadedSinceRebuild(std::make_unique<uint32_t[]>((size_t)std::max(partitionCount, 1))),
      lastLoad(std::make_unique<int64_t[]>((size_t)std::max(partitionCount, 1)))
{
}

void PartitionRebuilds::restart(float* slotSpectra) noexcept
{
    for (int j = 0; j < std::max(count, 1); ++j)
    {
        stale[(size_t)j] = false;
        lastLoad[(size_t)j] = 0;
        loadedSinceRebuild[(size_t)j] = 0;
    }
    for (int s = 0; s < slotCount; ++s)
    {
        slot[s] = RebuildSlot{};
        slot[s].spectrum = slotSpectra + spectrumFloats * (size_t)s;
    }
    staleCount = 0;
    building = nullptr;
    buildStage = 0;
}

void PartitionRebuilds::noteLoad(int subPartition, int64_t now) noexcept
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
bool PartitionRebuilds::loadedWhole(int j) const noexcept
{
    const int heldHere = std::min(m, held - (first + j * m));
    return loadedSinceRebuild[(size_t)j] == (1u << heldHere) - 1u;
}

// A partition is rebuilt once every sub-partition of it has been loaded since its last rebuild,
// or else once no load has touched it for this long: loads that come closer together are taken
// to be one IR switch still loading it, and a rebuild then would be wasted.
int PartitionRebuilds::quietBeforeRebuild() const noexcept
{
    return B / 4;
}

// If the period's products are not all summed when a spectrum is done, it takes effect at once
// rather than at the next period start (the caller's part); partitions whose products are expected
// to be still ahead by then go first, as they need no redo.
RebuildSlot* PartitionRebuilds::advance(int64_t now, int q, const float* const* currentTaps,
                                        PFFFT_Setup* setup, const LongPartitionSchedule& schedule,
                                        const ProductProgress& products) noexcept
{
    if (building == nullptr)
        return start(now, q, currentTaps, schedule, products);
    RebuildSlot& s = *building;
    runTransformStage(setup, s.spectrum, scratch.get(), buildStage, PFFFT_FORWARD);
    if (++buildStage < schedule.stageCount())
        return nullptr;
    toPairedAndNormalised(s.spectrum, 2 * B);
    building = nullptr;
    return &s;
}

// A stale partition that has been loaded whole, or that no load has touched for a while, is
// taken and its taps copied, to be transformed a stage per rebuild slot from the next one on; one
// that holds only zeros needs no transform and is made at once.
RebuildSlot* PartitionRebuilds::start(int64_t now, int q, const float* const* currentTaps,
                                      const LongPartitionSchedule& schedule,
                                      const ProductProgress& products) noexcept
{
    RebuildSlot* free = nullptr;
    for (auto& s : slot)
        if (s.state == RebuildSlot::State::idle)
        {
            free = &s;
            break;
        }
    if (free == nullptr || staleCount == 0)
        return nullptr;
    const int done = schedule.finishingPosition(q);
    int chosen = -1;
    for (int j = 0; j < count; ++j)
    {
        if (!stale[(size_t)j] || (now - lastLoad[(size_t)j] < quietBeforeRebuild() && !loadedWhole(j)) ||
            isInSlot(j))
            continue;
        if (products.stillAheadAt(j, done, 2 * B, B, schedule))
        {
            chosen = j;
            break;
        }
        if (chosen < 0)
            chosen = j;
    }
    if (chosen < 0)
        return nullptr;
    RebuildSlot& s = *free;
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
        return &s; // nothing to transform: the partition's products are left out from now on
    for (int r = 0; r < m; ++r)
        std::memcpy(s.spectrum + (size_t)(r * convolutionBlockSize), s.snapshot[r],
                    sizeof(float) * convolutionBlockSize);
    zero(s.spectrum + B, (size_t)B);
    s.state = RebuildSlot::State::building;
    building = &s;
    buildStage = 0;
    return nullptr;
}

// Whether a sub-partition's taps are all zero (of either sign; a NaN is not), read whole
// without a branch per tap.
bool PartitionRebuilds::holdsOnlyZeros(const float* taps) noexcept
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

bool PartitionRebuilds::isInSlot(int j) const noexcept
{
    for (const auto& s : slot)
        if (s.state != RebuildSlot::State::idle && s.partition == j)
            return true;
    return false;
}

int PartitionRebuilds::referencesChangingAt(int64_t b, ReferenceChange* changes) noexcept
{
    int changed = 0;
    for (auto& s : slot)
    {
        if (s.state != RebuildSlot::State::switching || b < s.firstSwitchBlock)
            continue;
        const int r = (int)(b - s.firstSwitchBlock);
        const int k = first + s.partition * m + r;
        if (k < held)
            changes[changed++] = {k, s.snapshot[r]};
        if (r == m - 1)
            s.state = RebuildSlot::State::idle;
    }
    return changed;
}
} // namespace NonUniformDetail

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
      lastLoad(std::make_unique<int64_t[]>((size_t)std::max(partitionCount, 1))),
      builtFrom(std::make_unique<const float*[]>((size_t)std::max(partitionCount * m, 1))),
      expectedTaps(std::make_unique<const float*[]>((size_t)std::max(partitionCount * m, 1))),
      expectedAt(std::make_unique<int64_t[]>((size_t)std::max(partitionCount * m, 1))),
      plannedFrom(std::make_unique<int64_t[]>((size_t)std::max(partitionCount, 1)))
{
}

namespace
{
constexpr int64_t noPlan = INT64_MAX;
}

void PartitionRebuilds::restart(float* slotSpectra) noexcept
{
    for (int j = 0; j < std::max(count, 1); ++j)
    {
        stale[(size_t)j] = false;
        lastLoad[(size_t)j] = 0;
        loadedSinceRebuild[(size_t)j] = 0;
        plannedFrom[(size_t)j] = noPlan;
    }
    for (int i = 0; i < std::max(count * m, 1); ++i)
    {
        builtFrom[(size_t)i] = silentPartition; // the spectra start as zeros
        expectedTaps[(size_t)i] = nullptr;
        expectedAt[(size_t)i] = 0;
    }
    plannedCount = 0;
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
    lastLoad[(size_t)j] = std::max(lastLoad[(size_t)j], now);
    loadedSinceRebuild[(size_t)j] |= 1u << (subPartition - first - j * m);
}

int PartitionRebuilds::heldIn(int j) const noexcept
{
    return std::min(m, held - (first + j * m));
}

void PartitionRebuilds::expect(int subPartition, const float* taps, int64_t at) noexcept
{
    const int i = subPartition - first;
    expectedTaps[(size_t)i] = taps;
    expectedAt[(size_t)i] = at;
    const int j = i / m;
    if (i - j * m == heldIn(j) - 1)
        plan(j);
}

// A rebuild that takes effect in period p moves the corrections of sub-partition r to it at
// sample (p + 1) B + 512 r (LongPartitionSegment::takeEffect), while the loads bring sub-partition r's
// new taps at their own pace: until both have happened, r is corrected at 512 taps. Corrections
// live least when the moves straddle the loads, so p is the period that puts (p + 1) B nearest the
// mean of (expected load of r - 512 r). The rebuild is due from 1,000 samples before period p (its
// seven stages take 876 samples at the least, so it is never made in time to take effect in period
// p - 1) and, one rebuild at a time, the eight a period has room for are made before p's products
// are all summed.
void PartitionRebuilds::plan(int j) noexcept
{
    int64_t sum = 0;
    int expected = 0;
    bool changes = false;
    for (int r = 0; r < heldIn(j); ++r)
    {
        const size_t i = (size_t)(j * m + r);
        if (expectedTaps[i] == nullptr)
            continue;
        sum += expectedAt[i] - (int64_t)r * convolutionBlockSize;
        ++expected;
        changes = changes || expectedTaps[i] != builtFrom[i];
    }
    const bool wasPlanned = plannedFrom[(size_t)j] != noPlan;
    plannedFrom[(size_t)j] = noPlan;
    if (expected > 0 && changes)
    {
        const int64_t movesFrom = std::max<int64_t>(0, (sum / expected + B / 2) / B) * B;
        plannedFrom[(size_t)j] = movesFrom - B - 1000;
    }
    plannedCount += (plannedFrom[(size_t)j] != noPlan) - wasPlanned;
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

// The planned partition that is due first, or -1.
int PartitionRebuilds::choosePlanned(int64_t now) const noexcept
{
    int chosen = -1;
    for (int j = 0; j < count && plannedCount > 0; ++j)
        if (plannedFrom[(size_t)j] <= now && !isInSlot(j) &&
            (chosen < 0 || plannedFrom[(size_t)j] < plannedFrom[(size_t)chosen]))
            chosen = j;
    return chosen;
}

// A stale partition that has been loaded whole, or that no load has touched for a while; one that
// holds again just the taps its spectrum was made from (the expected loads have all come) is no
// longer stale and needs no rebuild.
int PartitionRebuilds::chooseStale(int64_t now, int q, const LongPartitionSchedule& schedule,
                                   const ProductProgress& products) noexcept
{
    const int done = schedule.finishingPosition(q);
    int chosen = -1;
    for (int j = 0; j < count && staleCount > 0; ++j)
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
    return chosen;
}

bool PartitionRebuilds::holdsWhatItWasBuiltFrom(int j, const float* const* currentTaps) const noexcept
{
    for (int r = 0; r < heldIn(j); ++r)
        if (currentTaps[first + j * m + r] != builtFrom[(size_t)(j * m + r)])
            return false;
    return true;
}

void PartitionRebuilds::settleStale(int j) noexcept
{
    stale[(size_t)j] = false;
    loadedSinceRebuild[(size_t)j] = 0;
    --staleCount;
}

// A planned partition that is due is taken with its expected taps (its current ones where none are
// expected), and stays stale until its loads have come; otherwise a stale one (chooseStale). Its
// taps are copied, to be transformed a stage per rebuild slot from the next one on; a partition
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
    if (free == nullptr || (staleCount == 0 && plannedCount == 0))
        return nullptr;
    int chosen = choosePlanned(now);
    const bool planned = chosen >= 0;
    while (!planned && (chosen = chooseStale(now, q, schedule, products)) >= 0 &&
           holdsWhatItWasBuiltFrom(chosen, currentTaps))
        settleStale(chosen);
    if (chosen < 0)
        return nullptr;
    RebuildSlot& s = *free;
    s.silent = true;
    int64_t lastExpected = now;
    for (int r = 0; r < m; ++r)
    {
        const int k = first + chosen * m + r;
        const size_t i = (size_t)(chosen * m + r);
        const bool useExpected = planned && r < heldIn(chosen) && expectedTaps[i] != nullptr;
        s.snapshot[r] = useExpected ? expectedTaps[i] : currentTaps[k];
        if (useExpected)
            lastExpected = std::max(lastExpected, expectedAt[i]);
        if (r < heldIn(chosen))
            builtFrom[i] = s.snapshot[r];
        s.silent = s.silent && holdsOnlyZeros(s.snapshot[r]);
    }
    s.partition = chosen;
    if (planned)
    {
        plannedFrom[(size_t)chosen] = noPlan;
        --plannedCount;
        // Stale until the expected loads have come (or, if they never do, quiet after them).
        if (!stale[(size_t)chosen])
            ++staleCount;
        stale[(size_t)chosen] = true;
        lastLoad[(size_t)chosen] = lastExpected;
        loadedSinceRebuild[(size_t)chosen] = 0;
    }
    else
        settleStale(chosen);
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
    const int changed = peekReferencesChangingAt(b, changes);
    for (auto& s : slot)
        if (s.state == RebuildSlot::State::switching && b - s.firstSwitchBlock == m - 1)
            s.state = RebuildSlot::State::idle;
    return changed;
}

int PartitionRebuilds::peekReferencesChangingAt(int64_t b, ReferenceChange* changes) const noexcept
{
    int changed = 0;
    for (const auto& s : slot)
    {
        if (s.state != RebuildSlot::State::switching || b < s.firstSwitchBlock)
            continue;
        const int r = (int)(b - s.firstSwitchBlock);
        const int k = first + s.partition * m + r;
        if (k < held)
            changes[changed++] = {k, s.snapshot[r]};
    }
    return changed;
}
} // namespace NonUniformDetail

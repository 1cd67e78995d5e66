#include "LongPartitionSegment.h"

#include <algorithm>
#include <cstring>
#include <utility>

// Taking effect: a rebuilt spectrum replaces the partition's for the whole of a period, even when
// it arrives after some of the period's products are summed; from the period's window on, the
// convolver's 512-tap corrections move to the rebuild's taps one block at a time.

namespace NonUniformDetail
{
// From now on (position q of period p) the period's products of the slot's partition use its
// new spectrum, exactly as if it had been swapped in at the period start: those already in the
// sum are changed by the product of the input with the change of spectrum.
void LongPartitionSegment::takeEffect(RebaseSlot& s, int q, int64_t periodIndex) noexcept
{
    const int j = s.partition;
    finishRedosOf(j); // it reads the spectrum about to be swapped out
    const bool redo = !productStillAhead(j, q);
    std::swap(irSpectrum[(size_t)j], s.spectrum);
    std::swap(silent[(size_t)j], s.silent);
    if (!silent[(size_t)j])
        widenProductSpan(q);
    s.state = RebaseSlot::State::switching;
    s.firstSwitchBlock = (periodIndex + 1) * m;
    if (!redo)
        return;
    // One product with the change of spectrum (new less old, written over the old one, which
    // the slot no longer needs) in place of one with each, spread over the product steps left.
    const int summed = (int)std::min<int64_t>(macDone - (int64_t)j * 2 * B, 2 * B);
    const bool oldSilent = s.silent, newSilent = silent[(size_t)j];
    if ((oldSilent && newSilent) || summed <= 0)
        return;
    pendingRedo[pendingRedoCount++] = {j, s.spectrum, irSpectrum[(size_t)j], 0, summed, oldSilent, newSilent};
}

void LongPartitionSegment::redoPart(PendingRedo& r, int64_t floats) noexcept
{
    const int begin = (int)r.done;
    const int end = (int)std::min(r.total, r.done + floats);
    float* change = r.change;
    for (int i = begin; i < end; ++i)
        change[i] = (r.newSilent ? 0.0f : r.now[i]) - (r.oldSilent ? 0.0f : change[i]);
    SpectrumKernels::multiplyAccumulatePaired(inputSpectrum(r.partition), change, accumulator.get(), begin,
                                              end);
    r.done = end;
}

void LongPartitionSegment::dropFinishedRedos() noexcept
{
    int kept = 0;
    for (int i = 0; i < pendingRedoCount; ++i)
        if (pendingRedo[i].done < pendingRedo[i].total)
            pendingRedo[kept++] = pendingRedo[i];
    pendingRedoCount = kept;
}

// An even share of what is left, by the product steps left before the inverse transform (this
// one included), in whole groups of 16 floats as the products advance.
void LongPartitionSegment::advanceRedos(int q) noexcept
{
    if (pendingRedoCount == 0)
        return;
    const int64_t stepsLeft = std::max(1, (productsTo() - q + productStride - 1) / productStride);
    for (int i = 0; i < pendingRedoCount; ++i)
    {
        PendingRedo& r = pendingRedo[i];
        const int64_t share = (r.total - r.done + stepsLeft - 1) / stepsLeft;
        redoPart(r, (share + 15) & ~(int64_t)15);
    }
    dropFinishedRedos();
}

void LongPartitionSegment::finishRedos() noexcept
{
    for (int i = 0; i < pendingRedoCount; ++i)
        redoPart(pendingRedo[i], pendingRedo[i].total);
    pendingRedoCount = 0;
}

void LongPartitionSegment::finishRedosOf(int j) noexcept
{
    for (int i = 0; i < pendingRedoCount; ++i)
        if (pendingRedo[i].partition == j)
            redoPart(pendingRedo[i], pendingRedo[i].total);
    dropFinishedRedos();
}

// The slot's spectrum is made: it takes effect at once if the period's products are not all
// summed yet, or else at the next period start.
void LongPartitionSegment::rebuilt(RebaseSlot& s, int q, int64_t periodIndex) noexcept
{
    s.state = RebaseSlot::State::ready;
    if (q < productsTo())
        takeEffect(s, q, periodIndex);
}

// Whether no product of partition j has been done yet in this period (at position q of it):
// before the forward transform's first stage, or before the products reach partition j.
bool LongPartitionSegment::productStillAhead(int j, int q) const noexcept
{
    return q < forwardAt(0) || (q < productsTo() && macDone <= (int64_t)j * 2 * B);
}

int LongPartitionSegment::referencesChangingAt(int64_t b, ReferenceChange* changes) noexcept
{
    int changed = 0;
    for (auto& s : slot)
    {
        if (s.state != RebaseSlot::State::switching || b < s.firstSwitchBlock)
            continue;
        const int r = (int)(b - s.firstSwitchBlock);
        const int k = first + s.partition * m + r;
        if (k < held)
            changes[changed++] = {k, s.snapshot[r]};
        if (r == m - 1)
            s.state = RebaseSlot::State::idle;
    }
    return changed;
}
} // namespace NonUniformDetail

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
    // the slot no longer needs) in place of one with each.
    const int summed = (int)std::min<int64_t>(macDone - (int64_t)j * 2 * B, 2 * B);
    const bool oldSilent = s.silent, newSilent = silent[(size_t)j];
    if (oldSilent && newSilent)
        return;
    float* change = s.spectrum;
    const float* now = irSpectrum[(size_t)j];
    for (int i = 0; i < summed; ++i)
        change[i] = (newSilent ? 0.0f : now[i]) - (oldSilent ? 0.0f : change[i]);
    SpectrumKernels::multiplyAccumulatePaired(inputSpectrum(j), change, accumulator.get(), 0, summed);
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

#include "LongPartitionSegment.h"

#include <algorithm>
#include <cstring>
#include <utility>

// The period: every B samples the segment transforms the input block that ended at the period
// start, sums its products with the partitions' spectra and transforms the sum back into the
// window played one period later; each piece of that work falls on samples of the period fixed by
// the lane's timing, and the products advance evenly in between.

namespace NonUniformDetail
{
// The work that falls on input sample t (== nextEventAt()). `currentTaps` gives the IR taps
// held now, for the rebase snapshots.
void LongPartitionSegment::runEvent(int64_t t, const float* const* currentTaps) noexcept
{
    const int64_t periodIndex = t / B;
    const int q = (int)(t - periodIndex * B);
    if (q == 0)
        startPeriod(periodIndex);
    for (int k = 0; k < stages; ++k)
    {
        if (q == forwardAt(k))
            runForwardStage(k, periodIndex);
        if (q == inverseAt(k))
            runInverseStage(k, periodIndex);
    }
    if (q > productsFrom() && q < productsTo() && q % productStride == 0)
    {
        advanceProducts(productsDueAt(q));
        advanceRedos(q);
    }
    if (isRebuildSlot(q))
        advanceRebuild(t, currentTaps);
    nextEventTime = periodIndex * B + nextEventAfter(q + 1);
}

// The positions of the work that falls at the same place in every period, in order: the
// period start, then the stages of the two transforms.
void LongPartitionSegment::placeEvents() noexcept
{
    fixedEventCount = 0;
    fixedEvents[fixedEventCount++] = 0;
    for (int k = 0; k < stages; ++k)
        fixedEvents[fixedEventCount++] = forwardPosition[k] =
            positionOfSlice(timing.forwardSlice + stageStride * k);
    for (int k = 0; k < stages; ++k)
        fixedEvents[fixedEventCount++] = inversePosition[k] =
            positionOfSlice(timing.inverseSlice + stageStride * k);
}

// The products due by position q: they advance evenly from the anchor (productsFrom(), or where
// the span last grew) to productsTo() through the last partition that is not silent, so that the
// work is spread over the whole span, not bunched at its start or end.
int64_t LongPartitionSegment::productsDueAt(int q) const noexcept
{
    return productsAtAnchor +
           (int64_t)(q - productAnchor) * (productSpan - productsAtAnchor) / (productsTo() - productAnchor);
}

// A partition that stops being silent at position q beyond the span: the products still to do,
// its own among them, are spread evenly over the rest of the span rather than done all at once
// before the inverse transform.
void LongPartitionSegment::widenProductSpan(int q) noexcept
{
    const int64_t span = spanOfProducts();
    if (span <= productSpan)
        return;
    if (q > productsFrom() && q < productsTo())
    {
        productsAtAnchor = std::max(macDone, productsDueAt(q));
        productAnchor = q;
    }
    productSpan = span;
}

// The products through the last partition that is not silent.
int64_t LongPartitionSegment::spanOfProducts() const noexcept
{
    int last = count;
    while (last > 0 && silent[(size_t)(last - 1)])
        --last;
    return (int64_t)last * 2 * B;
}

// The first position from q on at which anything is to be done in a period; the next
// period's start (B) if none.
int LongPartitionSegment::nextEventAfter(int q) const noexcept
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
    if (building != nullptr || staleCount > 0)
        consider(nextRebuildSlotFrom(q));
    if (q > productsFrom() && q < productsTo())
        consider((q + productStride - 1) / productStride * productStride);
    else if (q <= productsFrom())
        consider((productsFrom() / productStride + 1) * productStride);
    return next;
}

// A period computes the window that starts one period later. Rebases made ready in the
// period before take effect here, before any product of this period.
void LongPartitionSegment::startPeriod(int64_t periodIndex) noexcept
{
    for (auto& s : slot)
        if (s.state == RebaseSlot::State::ready)
            takeEffect(s, 0, periodIndex);
    productSpan = spanOfProducts();
    productAnchor = productsFrom();
    productsAtAnchor = 0;
}

// The input block that ended at the period start, zero-padded, becomes the newest entry of
// the input spectrum ring. In the first period that is the still silent other half. No
// product reads the ring until the last stage is done.
void LongPartitionSegment::runForwardStage(int stage, int64_t periodIndex) noexcept
{
    if (stage == 0)
    {
        const float* raw = rawInput.get() + (size_t)(B * (int)((periodIndex + 1) & 1));
        newestInput = (newestInput + count - 1) % count;
        std::memcpy(inputSpectrum(0), raw, sizeof(float) * (size_t)B);
        zero(inputSpectrum(0) + B, (size_t)B);
        macDone = 0;
    }
    runTransformStage(setup.get(), inputSpectrum(0), scratch.get(), stage, PFFFT_FORWARD);
    if (stage == stages - 1)
        SpectrumKernels::swapPairedLayout(inputSpectrum(0), 2 * B);
}

void LongPartitionSegment::advanceProducts(int64_t due) noexcept
{
    due = std::min<int64_t>((due + 15) & ~(int64_t)15, totalMacFloats());
    const int spectrumFloats = 2 * B;
    while (macDone < due)
    {
        const int j = (int)(macDone / spectrumFloats);
        const int begin = (int)(macDone % spectrumFloats);
        const int end = (int)std::min<int64_t>(spectrumFloats, begin + (due - macDone));
        if (!silent[(size_t)j])
            SpectrumKernels::multiplyAccumulatePaired(inputSpectrum(j), irSpectrum[(size_t)j],
                                                      accumulator.get(), begin, end);
        macDone += end - begin;
    }
}

// This period's window is the one after the window being played now: the products' sum,
// transformed back in stages and overlap-added at the last.
void LongPartitionSegment::runInverseStage(int stage, int64_t periodIndex) noexcept
{
    float* acc = accumulator.get();
    if (stage == 0)
    {
        advanceProducts(totalMacFloats());
        finishRedos();
        SpectrumKernels::swapPairedLayout(acc, 2 * B);
    }
    runTransformStage(setup.get(), acc, scratch.get(), stage, PFFFT_BACKWARD);
    if (stage == stages - 1)
        finishWindow(acc, periodIndex);
}

void LongPartitionSegment::finishWindow(float* acc, int64_t periodIndex) noexcept
{
    float* window = windows.get() + (size_t)(B * (int)((periodIndex + 1) & 1));
    float* tail = overlap.get();
    for (int i = 0; i < B; ++i)
    {
        window[i] = acc[i] + tail[i];
        tail[i] = acc[B + i];
    }
    zero(acc, (size_t)(2 * B));
}
} // namespace NonUniformDetail

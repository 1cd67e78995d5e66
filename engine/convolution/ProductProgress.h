#pragma once

#include <algorithm>
#include <cstdint>

#include "LongPartitionSchedule.h"

namespace NonUniformDetail
{
// How far a period's products have got, counted in floats of the partitions' spectra (2 B each,
// partition after partition). They advance evenly from the anchor (productsFrom(), or where the
// span last grew) to productsTo() through the last partition that is not silent, so that the work
// is spread over the whole span, not bunched at its start or end.
struct ProductProgress
{
    int64_t done = 0;
    // The products this period spreads evenly: fixed at its start, widened when a partition beyond
    // them stops being silent later in the period (widen).
    int64_t span = 0;
    int anchor = 0;          // where the even advance of the products (re)started,
    int64_t dueAtAnchor = 0; // and the products due there

    void startPeriod(int64_t spanOfProducts, const LongPartitionSchedule& schedule) noexcept
    {
        span = spanOfProducts;
        anchor = schedule.productsFrom();
        dueAtAnchor = 0;
    }

    // The products due by position q.
    int64_t dueAt(int q, const LongPartitionSchedule& schedule) const noexcept
    {
        return dueAtAnchor + (int64_t)(q - anchor) * (span - dueAtAnchor) / (schedule.productsTo() - anchor);
    }

    // A partition that stops being silent at position q beyond the span: the products still to do,
    // its own among them, are spread evenly over the rest of the span rather than done all at once
    // before the inverse transform.
    void widen(int64_t newSpan, int q, const LongPartitionSchedule& schedule) noexcept
    {
        if (newSpan <= span)
            return;
        if (q > schedule.productsFrom() && q < schedule.productsTo())
        {
            dueAtAnchor = std::max(done, dueAt(q, schedule));
            anchor = q;
        }
        span = newSpan;
    }

    // Whether partition j's products of this period (spectra of `spectrumFloats`) will still be
    // ahead at position q, as the products advance evenly.
    bool stillAheadAt(int j, int q, int spectrumFloats, int periodSamples,
                      const LongPartitionSchedule& schedule) const noexcept
    {
        if (q >= periodSamples)
            return false;
        if (q <= schedule.productsFrom())
            return true;
        if (q >= schedule.productsTo())
            return false;
        const int64_t expected = dueAt(q, schedule);
        return expected + 16 <= (int64_t)j * spectrumFloats;
    }

    // Whether no product of partition j has been done yet in this period (at position q of it):
    // before the forward transform's first stage, or before the products reach partition j.
    bool noneDoneYet(int j, int q, int spectrumFloats, const LongPartitionSchedule& schedule) const noexcept
    {
        return q < schedule.forwardAt(0) ||
               (q < schedule.productsTo() && done <= (int64_t)j * spectrumFloats);
    }
};
} // namespace NonUniformDetail

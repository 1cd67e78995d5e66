/*
 * Corrects an accumulator already summed with a partition's old spectrum by adding the input times
 * the change of spectrum, slice by slice. Each pending redo resumes at its done count and leaves
 * the list once that reaches total.
 */
#include "SpectrumRedos.h"

#include <algorithm>

#include "SpectrumKernels.h"

namespace NonUniformDetail
{
void SpectrumRedos::redoPart(Redo& r, int64_t floats, InputSpectrumRing& inputs, float* acc) noexcept
{
    const int begin = (int)r.done;
    const int end = (int)std::min(r.total, r.done + floats);
    float* change = r.change;
    // Overwrites the old spectrum in place, so each float may pass here only once; a silent side
    // counts as zeros. Old 0.5 and new 0.75 leave 0.25.
    for (int i = begin; i < end; ++i)
        change[i] = (r.newSilent ? 0.0f : r.now[i]) - (r.oldSilent ? 0.0f : change[i]);
    SpectrumKernels::multiplyAccumulatePaired(inputs.at(r.partition), change, acc, begin, end);
    r.done = end;
}

void SpectrumRedos::dropFinished() noexcept
{
    int kept = 0;
    for (int i = 0; i < pendingCount; ++i)
        if (pending[i].done < pending[i].total)
            pending[kept++] = pending[i];
    pendingCount = kept;
}

void SpectrumRedos::advance(int q, const LongPartitionSchedule& schedule, InputSpectrumRing& inputs,
                            float* acc) noexcept
{
    if (pendingCount == 0)
        return;
    const int64_t stepsLeft =
        std::max(1, (schedule.productsTo() - q + LongPartitionSchedule::productStride - 1) /
                        LongPartitionSchedule::productStride);
    for (int i = 0; i < pendingCount; ++i)
    {
        Redo& r = pending[i];
        // Rounded up, so nothing is left over: 16384 floats over 3 steps give 5462, then 5472 as a
        // multiple of 16. From productsTo() on, stepsLeft is 1 and the share is all that remains.
        const int64_t share = (r.total - r.done + stepsLeft - 1) / stepsLeft;
        redoPart(r, (share + 15) & ~(int64_t)15, inputs, acc);
    }
    dropFinished();
}

void SpectrumRedos::finishAll(InputSpectrumRing& inputs, float* acc) noexcept
{
    for (int i = 0; i < pendingCount; ++i)
        redoPart(pending[i], pending[i].total, inputs, acc);
    pendingCount = 0;
}

void SpectrumRedos::finishOf(int j, InputSpectrumRing& inputs, float* acc) noexcept
{
    for (int i = 0; i < pendingCount; ++i)
        if (pending[i].partition == j)
            redoPart(pending[i], pending[i].total, inputs, acc);
    dropFinished();
}
} // namespace NonUniformDetail

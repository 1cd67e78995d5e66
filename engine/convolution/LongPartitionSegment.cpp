#include "LongPartitionSegment.h"

#include <algorithm>
#include <cstring>
#include <utility>

// The period: every B samples the segment transforms the input block that ended at the period
// start, sums its products with the partitions' spectra and transforms the sum back into the
// window played one period later; each piece of that work falls on samples of the period fixed by
// the lane's schedule, and the products advance evenly in between. Rebuilt spectra take effect
// at a period start, or at once while the period's products are still being summed.

namespace NonUniformDetail
{
LongPartitionSegment::LongPartitionSegment(int blocksPerPartition, int firstSubPartition, int partitionCount,
                                           int subPartitionsHeld, Timing workTiming)
    : m(blocksPerPartition), B(blocksPerPartition * convolutionBlockSize), first(firstSubPartition),
      count(partitionCount), storedCount(std::max(partitionCount, 1)),
      heldB(partitionCount > 0 ? (size_t)B : 0),
      setup(partitionCount > 0 ? sharedSetup(2 * B, ownedSetup) : nullptr),
      schedule(B, partitionCount > 0 ? stagedTransformStageCount(setup) : 1, workTiming),
      scratch(allocateFloats(2 * heldB)), rawInput(allocateFloats(2 * heldB)),
      inputSpectra(partitionCount, 2 * heldB),
      irSpectraStorage(allocateFloats(2 * heldB * (size_t)(count + slotCount))),
      accumulator(allocateFloats(2 * heldB)), windows(allocateFloats(2 * heldB)),
      overlap(allocateFloats(heldB)), irSpectrum(std::make_unique<float*[]>((size_t)storedCount)),
      silent(std::make_unique<bool[]>((size_t)storedCount)),
      rebuilds(blocksPerPartition, firstSubPartition, partitionCount, subPartitionsHeld, 2 * heldB)
{
    restart(); // the buffers are zero from their allocation
}

void LongPartitionSegment::restart() noexcept
{
    for (int j = 0; j < storedCount; ++j)
    {
        irSpectrum[(size_t)j] = irSpectraStorage.get() + 2 * heldB * (size_t)j;
        silent[(size_t)j] = true;
    }
    rebuilds.restart(irSpectraStorage.get() + 2 * heldB * (size_t)count);
    inputSpectra.restart();
    products = ProductProgress{};
    redos.clear();
    nextEventTime = count == 0 ? never : nextEventAfter(0);
}

void LongPartitionSegment::runEvent(int64_t t, const float* const* currentTaps) noexcept
{
    const int64_t periodIndex = t / B;
    const int q = (int)(t - periodIndex * B);
    if (q == 0)
        startPeriod(periodIndex);
    if (q == schedule.forwardPrepareAt())
        prepareForward(periodIndex);
    if (q == schedule.forwardFinishAt())
        SpectrumKernels::swapPairedLayout(inputSpectra.at(0), 2 * B);
    if (q == schedule.inversePrepareAt())
        prepareInverse();
    if (q == schedule.inverseFinishAt())
        finishWindow(accumulator.get(), periodIndex);
    for (int k = 0; k < schedule.stageCount(); ++k)
    {
        if (q == schedule.forwardAt(k))
            runForwardStage(k);
        if (q == schedule.inverseAt(k))
            runInverseStage(k);
    }
    if (q > schedule.productsFrom() && q < schedule.productsTo() &&
        q % LongPartitionSchedule::productStride == 0)
    {
        advanceProducts(products.dueAt(q, schedule));
        redos.advance(q, schedule, inputSpectra, accumulator.get());
    }
    if (schedule.isRebuildSlot(q))
        if (RebuildSlot* made = rebuilds.advance(t, q, currentTaps, setup, schedule, products))
            rebuilt(*made, q, periodIndex);
    nextEventTime = periodIndex * B + nextEventAfter(q + 1);
}

// The products through the last partition that is not silent.
int64_t LongPartitionSegment::spanOfProducts() const noexcept
{
    int last = count;
    while (last > 0 && silent[(size_t)(last - 1)])
        --last;
    return (int64_t)last * 2 * B;
}

// A period computes the window that starts one period later. Rebuilds made ready in the
// period before take effect here, before any product of this period.
void LongPartitionSegment::startPeriod(int64_t periodIndex) noexcept
{
    for (auto& s : rebuilds)
        if (s.state == RebuildSlot::State::ready)
            takeEffect(s, 0, periodIndex);
    products.startPeriod(spanOfProducts(), schedule);
}

// The input block that ended at the period start, zero-padded, becomes the newest entry of
// the input spectrum ring. In the first period that is the still silent other half. No
// product reads the ring until the transform is finished.
void LongPartitionSegment::prepareForward(int64_t periodIndex) noexcept
{
    const float* raw = rawInput.get() + (size_t)(B * (int)((periodIndex + 1) & 1));
    inputSpectra.advance();
    std::memcpy(inputSpectra.at(0), raw, sizeof(float) * (size_t)B);
    zero(inputSpectra.at(0) + B, (size_t)B);
    products.done = 0;
}

void LongPartitionSegment::runForwardStage(int stage) noexcept
{
    runTransformStage(setup, inputSpectra.at(0), scratch.get(), stage, PFFFT_FORWARD);
}

void LongPartitionSegment::advanceProducts(int64_t due) noexcept
{
    due = std::min<int64_t>((due + 15) & ~(int64_t)15, totalMacFloats());
    const int spectrumFloats = 2 * B;
    while (products.done < due)
    {
        const int j = (int)(products.done / spectrumFloats);
        const int begin = (int)(products.done % spectrumFloats);
        const int end = (int)std::min<int64_t>(spectrumFloats, begin + (due - products.done));
        if (!silent[(size_t)j])
            SpectrumKernels::multiplyAccumulatePaired(inputSpectra.at(j), irSpectrum[(size_t)j],
                                                      accumulator.get(), begin, end);
        products.done += end - begin;
    }
}

// This period's window is the one after the window being played now: the products' sum,
// transformed back in stages and overlap-added after the last.
void LongPartitionSegment::prepareInverse() noexcept
{
    float* acc = accumulator.get();
    advanceProducts(totalMacFloats());
    redos.finishAll(inputSpectra, acc);
    SpectrumKernels::swapPairedLayout(acc, 2 * B);
}

void LongPartitionSegment::runInverseStage(int stage) noexcept
{
    runTransformStage(setup, accumulator.get(), scratch.get(), stage, PFFFT_BACKWARD);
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

// The slot's spectrum is made: it takes effect at once if the period's products are not all
// summed yet, or else at the next period start.
void LongPartitionSegment::rebuilt(RebuildSlot& s, int q, int64_t periodIndex) noexcept
{
    s.state = RebuildSlot::State::ready;
    if (q < schedule.productsTo())
        takeEffect(s, q, periodIndex);
}

// From now on (position q of period p) the period's products of the slot's partition use its
// new spectrum, exactly as if it had been swapped in at the period start: those already in the
// sum are changed by the product of the input with the change of spectrum. From the period's
// window on, the convolver's 512-tap corrections move to the rebuild's taps one block at a time.
void LongPartitionSegment::takeEffect(RebuildSlot& s, int q, int64_t periodIndex) noexcept
{
    const int j = s.partition;
    redos.finishOf(j, inputSpectra, accumulator.get()); // they read the spectrum about to be swapped out
    const bool redo = !products.noneDoneYet(j, q, 2 * B, schedule);
    std::swap(irSpectrum[(size_t)j], s.spectrum);
    std::swap(silent[(size_t)j], s.silent);
    if (!silent[(size_t)j])
        products.widen(spanOfProducts(), q, schedule);
    s.state = RebuildSlot::State::switching;
    s.firstSwitchBlock = (periodIndex + 1) * m;
    if (!redo)
        return;
    // One product with the change of spectrum (new less old, written over the old one, which
    // the slot no longer needs) in place of one with each, spread over the product steps left.
    const int summed = (int)std::min<int64_t>(products.done - (int64_t)j * 2 * B, 2 * B);
    const bool oldSilent = s.silent, newSilent = silent[(size_t)j];
    if ((oldSilent && newSilent) || summed <= 0)
        return;
    redos.add({j, s.spectrum, irSpectrum[(size_t)j], 0, summed, oldSilent, newSilent});
}
} // namespace NonUniformDetail

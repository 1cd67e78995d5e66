#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include <pffft.h>

#include "engine/IrSlot.h"
#include "engine/SpectrumKernels.h"
#include "engine/StagedTransform.h"
#include "engine/ZeroedMemory.h"

namespace NonUniformDetail
{
struct SetupDeleter
{
    void operator()(PFFFT_Setup* s) const noexcept { pffft_destroy_setup(s); }
};
using Setup = std::unique_ptr<PFFFT_Setup, SetupDeleter>;
using ZeroedMemory::allocateFloats;
using ZeroedMemory::Floats;
using ZeroedMemory::mapZeroedPages;
using ZeroedMemory::zero;

inline Setup makeSetup(int size)
{
    Setup setup(pffft_new_setup(size, PFFFT_REAL));
    if (setup == nullptr)
        throw std::bad_alloc();
    return setup;
}

// An IR spectrum as the products take it: in the paired layout, with the inverse transform's
// normalisation (a power of two, so exactly) folded in.
inline void toPairedAndNormalised(float* spectrum, int floats) noexcept
{
    SpectrumKernels::swapPairedLayout(spectrum, floats);
    const float factor = 1.0f / (float)floats;
    for (int i = 0; i < floats; ++i)
        spectrum[i] *= factor;
}

// Taps of a partition that holds none.
alignas(64) inline const float silentPartition[irPartitionSize] = {};

// A partition of B = 512 m taps that starts 2 B into the IR (or later) has a whole period of B
// samples between the end of the input block it meets and the first output sample it feeds: its
// forward transform, products and inverse transform are done a little at a time in that period,
// never at a 512-sample boundary. The transforms run one radix pass at a time, a pass per 64-sample
// slice, so that no callback of 64 samples carries a whole large transform. One segment is a run of such
// partitions of one size, overlap-add over transforms of 2 B points. Its IR spectra are a reference the
// caller keeps in step with: a rebuilt partition's spectrum counts for the whole of the period it
// takes effect in, one partition at a time (rebase).
class LongPartitionSegment
{
  public:
    // Where in a period of B samples each piece of work falls, in the period's usable 64-sample
    // slices: the first seven of every 512-block, the eighth being the one that carries the
    // 512-sample boundary. Slice u is block u / 7, slice u % 7 of it. A transform takes one slice
    // per stage, every stageStride-th slice from its first on: the two lanes' stages interleave
    // and a transform spreads over three 512-blocks, so that no block carries all of one lane's.
    // Rebuilds run a stage per usable slice of one parity (a lane's own), one rebuild at a time.
    struct Timing
    {
        int forwardSlice, inverseSlice, rebuildParity;
    };
    static constexpr int usableSlicesPerBlock = 7;
    static constexpr int stageStride = 3;
    static constexpr int sliceSamples = irPartitionSize / 8;
    // The sample of the period at which the work of usable slice u is done: mid-slice.
    static constexpr int positionOfSlice(int u) noexcept
    {
        return u / usableSlicesPerBlock * irPartitionSize + u % usableSlicesPerBlock * sliceSamples +
               sliceSamples / 2;
    }
    static constexpr int slotCount = 24;
    // Products are advanced every this many samples between the two transforms.
    static constexpr int productStride = sliceSamples;
    static constexpr int maxBlocksPerPartition = 16;

    struct RebaseSlot
    {
        enum class State
        {
            idle,
            building, // the spectrum being transformed, a stage per rebuild slice
            ready,    // spectrum and snapshot of the partition's taps made, waiting for a period start
            switching // spectrum in use; the correction moves to the snapshot one block at a time
        } state = State::idle;
        int partition = -1;
        int64_t firstSwitchBlock = 0;
        float* spectrum = nullptr;
        bool silent = false; // the spectrum is all zeros (whatever the buffer holds) and not read
        // The taps of the partition's sub-partitions the spectrum was made from: the caller's,
        // which stay in place while they are loaded.
        const float* snapshot[maxBlocksPerPartition] = {};
    };

    // Sub-partitions from subPartitionsHeld on are never loaded (zero taps for good).
    LongPartitionSegment(int blocksPerPartition, int firstSubPartition, int partitionCount,
                         int subPartitionsHeld, Timing workTiming)
        : m(blocksPerPartition), held(subPartitionsHeld), B(blocksPerPartition * irPartitionSize),
          first(firstSubPartition), count(partitionCount), storedCount(std::max(partitionCount, 1)),
          heldB(partitionCount > 0 ? (size_t)B : 0), timing(workTiming),
          setup(partitionCount > 0 ? makeSetup(2 * B) : Setup{}),
          stages(partitionCount > 0 ? stagedTransformStageCount(setup.get()) : 1),
          scratch(allocateFloats(2 * heldB)), rebuildScratch(allocateFloats(2 * heldB)),
          rawInput(allocateFloats(2 * heldB)), inputSpectra(allocateFloats(2 * heldB * (size_t)count)),
          irSpectraStorage(allocateFloats(2 * heldB * (size_t)(count + slotCount))),
          accumulator(allocateFloats(2 * heldB)), windows(allocateFloats(2 * heldB)),
          overlap(allocateFloats(heldB)), irSpectrum(std::make_unique<float*[]>((size_t)storedCount)),
          stale(std::make_unique<bool[]>((size_t)storedCount)),
          silent(std::make_unique<bool[]>((size_t)storedCount)),
          loadedSinceRebuild(std::make_unique<uint32_t[]>((size_t)storedCount)),
          lastLoad(std::make_unique<int64_t[]>((size_t)storedCount))
    {
        if (stages > maxStages)
            throw std::bad_alloc();
        placeEvents();
        restart(); // the buffers are zero from their allocation
    }

    // Where the work falls: the slices of the period.
    void setTiming(const Timing& newTiming) noexcept
    {
        timing = newTiming;
        placeEvents();
        nextEventTime = count == 0 ? never : nextEventAfter(0);
    }
    bool covers(int subPartition) const noexcept
    {
        return subPartition >= first && subPartition < first + m * count;
    }
    int blocksPerPartition() const noexcept { return m; }
    int firstSubPartition() const noexcept { return first; }
    RebaseSlot* slots() noexcept { return slot; }

    // Applies f(buffer, floats) to every buffer. A segment with no partitions holds none.
    template <typename Function> void forEachBuffer(Function&& f) noexcept
    {
        f(rawInput.get(), 2 * heldB);
        f(inputSpectra.get(), 2 * heldB * (size_t)count);
        f(irSpectraStorage.get(), 2 * heldB * (size_t)(count + slotCount));
        f(accumulator.get(), 2 * heldB);
        f(windows.get(), 2 * heldB);
        f(overlap.get(), heldB);
        f(scratch.get(), 2 * heldB);
        f(rebuildScratch.get(), 2 * heldB);
    }

    // Everything but the buffers back to the state of a fresh segment.
    void restart() noexcept
    {
        for (int j = 0; j < storedCount; ++j)
        {
            irSpectrum[(size_t)j] = irSpectraStorage.get() + 2 * heldB * (size_t)j;
            stale[(size_t)j] = false;
            silent[(size_t)j] = true;
            lastLoad[(size_t)j] = 0;
            loadedSinceRebuild[(size_t)j] = 0;
        }
        for (int s = 0; s < slotCount; ++s)
        {
            slot[s] = RebaseSlot{};
            slot[s].spectrum = irSpectraStorage.get() + 2 * heldB * (size_t)(count + s);
        }
        newestInput = 0;
        macDone = 0;
        productSpan = 0;
        staleCount = 0;
        building = nullptr;
        buildStage = 0;
        nextEventTime = count == 0 ? never : nextEventAfter(0);
    }

    void noteLoad(int subPartition, int64_t now) noexcept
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
    bool loadedWhole(int j) const noexcept
    {
        const int heldHere = std::min(m, held - (first + j * m));
        return loadedSinceRebuild[(size_t)j] == (1u << heldHere) - 1u;
    }

    // The 512-sample output block that starts at output sample `start` (a multiple of 512).
    const float* outputAt(int64_t start) const noexcept
    {
        if (count == 0)
            return silentPartition;
        const int64_t window = start / B;
        return windows.get() + (size_t)B * (size_t)(window & 1) + (size_t)(start - window * B);
    }

    // The 512 input samples of block b, stored at the boundary that ends it.
    void storeBlock(int64_t b, const float* samples) noexcept
    {
        if (count == 0)
            return;
        const int64_t start = b * irPartitionSize;
        const int64_t periodIndex = start / B;
        float* destination =
            rawInput.get() + (size_t)(B * (int)(periodIndex & 1)) + (size_t)(start - periodIndex * B);
        std::memcpy(destination, samples, sizeof(float) * irPartitionSize);
    }

    static constexpr int64_t never = INT64_MAX;
    // The input sample at which this segment next has work to do.
    int64_t nextEventAt() const noexcept { return nextEventTime; }

    // The work that falls on input sample t (== nextEventAt()). `currentTaps` gives the IR taps
    // held now, for the rebase snapshots.
    template <typename TapsOf> void runEvent(int64_t t, TapsOf&& currentTaps) noexcept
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
            advanceProducts(productsDueAt(q));
        if (isRebuildSlot(q))
            advanceRebuild(t, currentTaps);
        nextEventTime = periodIndex * B + nextEventAfter(q + 1);
    }

  private:
    int forwardAt(int stage) const noexcept { return forwardPosition[stage]; }
    int inverseAt(int stage) const noexcept { return inversePosition[stage]; }

    // The positions of the work that falls at the same place in every period, in order: the
    // period start, then the stages of the two transforms.
    void placeEvents() noexcept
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
    // The products run between the forward transform's last stage and the inverse's first.
    int productsFrom() const noexcept { return forwardAt(stages - 1); }
    int productsTo() const noexcept { return inverseAt(0); }
    bool isRebuildSlot(int q) const noexcept
    {
        const int inBlock = q % irPartitionSize;
        const int slice = inBlock / sliceSamples;
        const int u = q / irPartitionSize * usableSlicesPerBlock + slice;
        return inBlock % sliceSamples == sliceSamples / 2 && slice < usableSlicesPerBlock &&
               u % 2 == timing.rebuildParity;
    }
    // The next rebuild slot from q on; B if none is left in the period.
    int nextRebuildSlotFrom(int q) const noexcept
    {
        constexpr int mid = sliceSamples / 2;
        for (int at = q <= mid ? mid : (q - mid + sliceSamples - 1) / sliceSamples * sliceSamples + mid;
             at < B; at += sliceSamples)
            if (isRebuildSlot(at))
                return at;
        return B;
    }
    int64_t totalMacFloats() const noexcept { return (int64_t)count * 2 * B; }

    // The products due by position q: they advance evenly from productsFrom() to productsTo()
    // through the last partition that is not silent, so that the work is spread over the whole
    // span, not bunched at its start.
    int64_t productsDueAt(int q) const noexcept
    {
        return (int64_t)(q - productsFrom()) * productSpan / (productsTo() - productsFrom());
    }

    // The products through the last partition that is not silent.
    int64_t spanOfProducts() const noexcept
    {
        int last = count;
        while (last > 0 && silent[(size_t)(last - 1)])
            --last;
        return (int64_t)last * 2 * B;
    }

    // The first position from q on at which anything is to be done in a period; the next
    // period's start (B) if none.
    int nextEventAfter(int q) const noexcept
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
    void startPeriod(int64_t periodIndex) noexcept
    {
        for (auto& s : slot)
            if (s.state == RebaseSlot::State::ready)
                takeEffect(s, 0, periodIndex);
        productSpan = spanOfProducts();
    }

    // From now on (position q of period p) the period's products of the slot's partition use its
    // new spectrum, exactly as if it had been swapped in at the period start: those already in the
    // sum are changed by the product of the input with the change of spectrum.
    void takeEffect(RebaseSlot& s, int q, int64_t periodIndex) noexcept
    {
        const int j = s.partition;
        const bool redo = !productStillAhead(j, q);
        std::swap(irSpectrum[(size_t)j], s.spectrum);
        std::swap(silent[(size_t)j], s.silent);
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

    // Whether no product of partition j has been done yet in this period (at position q of it):
    // before the forward transform's first stage, or before the products reach partition j.
    bool productStillAhead(int j, int q) const noexcept
    {
        return q < forwardAt(0) || (q < productsTo() && macDone <= (int64_t)j * 2 * B);
    }

    // The input block that ended at the period start, zero-padded, becomes the newest entry of
    // the input spectrum ring. In the first period that is the still silent other half. No
    // product reads the ring until the last stage is done.
    void runForwardStage(int stage, int64_t periodIndex) noexcept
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

    float* inputSpectrum(int age) noexcept
    {
        return inputSpectra.get() + (size_t)(2 * B * ((newestInput + age) % count));
    }

    void advanceProducts(int64_t due) noexcept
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
    void runInverseStage(int stage, int64_t periodIndex) noexcept
    {
        float* acc = accumulator.get();
        if (stage == 0)
        {
            advanceProducts(totalMacFloats());
            SpectrumKernels::swapPairedLayout(acc, 2 * B);
        }
        runTransformStage(setup.get(), acc, scratch.get(), stage, PFFFT_BACKWARD);
        if (stage == stages - 1)
            finishWindow(acc, periodIndex);
    }

    void finishWindow(float* acc, int64_t periodIndex) noexcept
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

    // A partition is rebuilt once every sub-partition of it has been loaded since its last rebuild,
    // or else once no load has touched it for this long: loads that come closer together are taken
    // to be one IR switch still loading it, and a rebuild then would be wasted.
    int quietBeforeRebuild() const noexcept { return B / 4; }

    // One step of the rebuild in progress, or the start of one: a stale partition that has been
    // loaded whole, or that no load has touched for a while, is taken, its taps now copied, then
    // transformed a stage per rebuild slot. If the period's products are not all summed when its
    // spectrum is done, it takes effect at once rather than at the next period start; partitions
    // whose products are expected to be still ahead by then go first, as they need no redo.
    template <typename TapsOf> void advanceRebuild(int64_t now, TapsOf&& currentTaps) noexcept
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

    // The slot's spectrum is made: it takes effect at once if the period's products are not all
    // summed yet, or else at the next period start.
    void rebuilt(RebaseSlot& s, int q, int64_t periodIndex) noexcept
    {
        s.state = RebaseSlot::State::ready;
        if (q < productsTo())
            takeEffect(s, q, periodIndex);
    }

    template <typename TapsOf> void startRebuild(int64_t now, int q, TapsOf&& currentTaps) noexcept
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
            s.snapshot[r] = currentTaps(first + chosen * m + r);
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
            std::memcpy(s.spectrum + (size_t)(r * irPartitionSize), s.snapshot[r],
                        sizeof(float) * irPartitionSize);
        zero(s.spectrum + B, (size_t)B);
        s.state = RebaseSlot::State::building;
        building = &s;
        buildStage = 0;
    }

    // Whether a sub-partition's taps are all zero (of either sign; a NaN is not), read whole
    // without a branch per tap.
    static bool holdsOnlyZeros(const float* taps) noexcept
    {
        uint32_t any = 0;
        for (int i = 0; i < irPartitionSize; ++i)
        {
            uint32_t bits;
            std::memcpy(&bits, taps + i, sizeof(bits));
            any |= bits << 1;
        }
        return any == 0;
    }

    // Where in the period a rebuild started at q finishes (B or more: in a later period).
    int finishingPosition(int q) const noexcept
    {
        int at = q;
        for (int step = 0; step < stages && at < B; ++step)
            at = nextRebuildSlotFrom(at + 1);
        return at;
    }

    // Whether partition j's products of this period will still be ahead at position q, as the
    // products advance evenly from productsFrom() to productsTo().
    bool productStillAheadAt(int j, int q) const noexcept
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

    bool isInSlot(int j) const noexcept
    {
        for (const auto& s : slot)
            if (s.state != RebaseSlot::State::idle && s.partition == j)
                return true;
        return false;
    }

    const int m, held, B, first, count, storedCount;
    const size_t heldB; // B, or 0 in a segment with no partitions
    Timing timing;
    Setup setup;
    const int stages; // of each transform
    static constexpr int maxStages = 16;
    int forwardPosition[maxStages] = {}, inversePosition[maxStages] = {};
    int fixedEvents[2 * maxStages + 1] = {};
    int fixedEventCount = 0;
    // The staged transforms' work in progress, and the rebuilds' own, which may fall between stages.
    Floats scratch, rebuildScratch, rawInput, inputSpectra, irSpectraStorage, accumulator, windows, overlap;
    std::unique_ptr<float*[]> irSpectrum;
    std::unique_ptr<bool[]> stale;
    // Partitions whose spectrum in use is all zeros: their products are left out (the tail of
    // every IR shorter than the slot).
    std::unique_ptr<bool[]> silent;
    std::unique_ptr<uint32_t[]> loadedSinceRebuild; // a bit per sub-partition
    std::unique_ptr<int64_t[]> lastLoad;
    RebaseSlot slot[slotCount];
    int newestInput = 0;
    int64_t macDone = 0;
    // The products this period spreads evenly (fixed at its start); a partition that stops being
    // silent later in the period has its products done with the last of them, before the inverse.
    int64_t productSpan = 0;
    int staleCount = 0;             // partitions whose taps changed since their spectrum was made
    RebaseSlot* building = nullptr; // the rebuild in progress, and the stage it is at
    int buildStage = 0;
    int64_t nextEventTime = 0;
};
} // namespace NonUniformDetail

// The same convolution as PartitionedConvolver, sample for sample (to float rounding): 512-tap
// partitions as far as any caller can tell, output 511 samples behind the exact linear
// convolution, and a partition loaded at any moment acts from the next 512-sample boundary on,
// on all input held. Inside, only the first 32 partitions are convolved at 512 taps; the rest of
// the IR is held as partitions of 8192 taps, whose products cost a small fraction of the 512-tap
// ones and are computed a little at a time between the boundaries, so the boundary carries only
// the newest block's product. (A layer of 4096-tap partitions between the two cost more in
// transforms than it saved in products.)
//
// Loads: the long partitions hold a reference IR. A 512-tap partition loaded into their range is
// convolved at 512 taps as the difference between its new taps and the reference (a correction
// term, exact by linearity) until the long partition it belongs to has been rebuilt from the new
// taps; the rebuilt spectrum takes over for a whole period and the correction moves to the new
// reference one 512-block at a time, exactly as the overlap-add timing of the long partition
// demands. During an IR load this costs about what the uniform convolver costs; once settled,
// the corrections are gone.
//
// No thread of its own: all work runs inside processSample and loadPartition.
// Threads: processSample and loadPartition on the audio thread; construction and reset() on the
// preparing thread. Nothing here allocates after construction.
template <int N> class NonUniformConvolver
{
  public:
    static constexpr int blockSize = irPartitionSize;
    static constexpr int fftSize = 2 * irPartitionSize;
    static constexpr int numPartitions = N;
    // A partition of 16 blocks must start two of its own lengths into the IR (see
    // LongPartitionSegment): the 32 partitions before it are convolved at 512 taps.
    static constexpr int longBlocks = 16, longFirst = 2 * longBlocks;
    static constexpr int shortPartitions = N < longFirst ? N : longFirst;
    static constexpr int longCount = N <= longFirst ? 0 : (N - longFirst + longBlocks - 1) / longBlocks;
    // Sub-partitions the long partitions span; those from N on are zero taps for good.
    static constexpr int spannedPartitions = std::max(N, longFirst + longBlocks * longCount);

    NonUniformConvolver()
        : fftSetup(NonUniformDetail::makeSetup(fftSize)),
          inputHistory(NonUniformDetail::allocateFloats((size_t)(fftSize * N))),
          spectra(NonUniformDetail::allocateFloats((size_t)(fftSize * N))),
          buffers(NonUniformDetail::allocateFloats((size_t)(fftSize * 4))),
          longPartitions(longBlocks, longFirst, longCount, N, longTimings[0])
    {
        setLane(0);
        restart(); // the buffers are zero from their allocation, and left untouched until prepared
    }

    // Staggers the long-partition work of the two channels of one engine: lane 0 or 1. Call
    // before processing. In the 112 usable 64-sample slices of a long period (see
    // LongPartitionSegment::Timing), every stage of the two lanes' transforms has a slice of its
    // own: the forward transforms every third slice from 0 (lane 0) and from 1 (lane 1) up to
    // slice 19, the inverse ones from 92 and 93 up to 111, so that the products spread over most
    // of the period.
    void setLane(int lane) noexcept
    {
        longPartitions.setTiming(longTimings[lane]);
        nextSegmentEvent = longPartitions.nextEventAt();
    }

    // Per lane: the first slices of the forward and inverse transforms, and the parity of the
    // slices that carry the lane's rebuild stages (only while a load runs).
    using Timing = NonUniformDetail::LongPartitionSegment::Timing;
    static constexpr Timing longTimings[2] = {{0, 92, 0}, {1, 93, 1}};

    NonUniformConvolver(const NonUniformConvolver&) = delete;
    NonUniformConvolver& operator=(const NonUniformConvolver&) = delete;

    // Ready to run from silence. Nothing to clear if nothing ran or loaded since the last reset or
    // release: a repeated prepare then costs no pass over the buffers. Buffers whose pages are not
    // in place (never used, or given back by release) have them put in place here, so that the
    // audio thread never meets a page fault.
    void reset() noexcept
    {
        if (holdsState)
            forEachBuffer(NonUniformDetail::zero);
        else if (!pagesInPlace)
            forEachBuffer(NonUniformDetail::mapZeroedPages);
        holdsState = false;
        pagesInPlace = true;
        restart();
    }

    // Empty, with the buffers' memory given back to the system where it allows: a host's
    // releaseResources. reset() makes the convolver ready to run again.
    void release() noexcept
    {
        forEachBuffer(ZeroedMemory::zeroAndReleasePages);
        holdsState = false;
        pagesInPlace = false;
        restart();
    }

    // Everything but the buffers back to the state of a fresh convolver.
    void restart() noexcept
    {
        longPartitions.restart();
        newestHistoryEntry = 0;
        newestBlock = -1;
        activeCount = 0;
        for (int k = 0; k < N; ++k)
        {
            positionInActive[k] = -1;
            deltaIsZero[k] = false;
        }
        std::fill(std::begin(currentTaps), std::end(currentTaps), NonUniformDetail::silentPartition);
        std::fill(std::begin(referenceTaps), std::end(referenceTaps), NonUniformDetail::silentPartition);
        for (int k = 1; k < shortPartitions; ++k)
            activate(k);
        nextActive = 0;
        writePos = 0;
        samplesSeen = 0;
        nextSegmentEvent = longPartitions.nextEventAt();
    }

    float processSample(float x) noexcept
    {
        float y;
        process(&x, &y, 1);
        return y;
    }

    // n samples in and out, the same as n calls of processSample: the work that falls on a sample
    // (a boundary, a long-partition event) is done at that sample, and the older products due by
    // the end of a stretch are done at its end, before anything can look at them.
    void process(const float* in, float* out, int n) noexcept
    {
        holdsState = true;
        while (n > 0)
        {
            int step = std::min(n, blockSize - writePos);
            const int64_t toEvent = nextSegmentEvent - samplesSeen;
            if (toEvent < step)
                step = (int)toEvent + 1;
            std::memcpy(workBuffer() + writePos, in, sizeof(float) * (size_t)step);
            // All but the step's last sample read the output block held now; the last one may be
            // the first of the next block.
            std::memcpy(out, outputBlock() + writePos + 1, sizeof(float) * (size_t)(step - 1));
            samplesSeen += step - 1;
            writePos += step;
            if (writePos == blockSize)
            {
                processBlockBoundary();
                writePos = 0;
            }
            else
            {
                accumulateActiveUpTo(dueAfter(writePos));
                if (writePos >= blockSize / 2 && !nextHistoryEntryWarm)
                    warmNextHistoryEntry();
            }
            if (samplesSeen == nextSegmentEvent)
                runSegmentEvents();
            ++samplesSeen;
            out[step - 1] = outputBlock()[writePos];
            in += step;
            out += step;
            n -= step;
        }
    }

    // Replaces partition k; it acts from the next block boundary on, also on input already held.
    // If the old partition's product is already in this block's sum, it is taken out and the new
    // one put in, so the boundary sees partition k whole and new. The taps are not copied: they
    // must stay in place, unchanged, until the partition is replaced or the convolver reset (the
    // shared bank's slots do).
    void loadPartition(int k, const float* taps) noexcept
    {
        holdsState = true;
        currentTaps[k] = taps;
        const bool alreadySummed = positionInActive[k] >= 0 && positionInActive[k] < nextActive;
        if (alreadySummed)
            takeOutProduct(k);
        if (k < shortPartitions)
            transformInto(spectrumOf(k), taps);
        else
            refreshCorrection(k);
        if (alreadySummed)
            accumulateProduct(k);
        if (k >= shortPartitions && positionInActive[k] < 0 && !deltaIsZero[k])
            activate(k);
        if (longPartitions.covers(k))
            longPartitions.noteLoad(k, samplesSeen);
    }

    // The taps partition k holds now.
    const float* partitionTaps(int k) const noexcept { return currentTaps[k]; }

    // The spectrum of input block b (counted from the last reset) as the history holds it, if b
    // is the newest block transformed; null otherwise.
    const float* spectrumOfBlock(int64_t b) const noexcept
    {
        return b == newestBlock ? inputHistory.get() + (size_t)newestHistoryEntry * fftSize : nullptr;
    }

    // Takes each block's spectrum from `other` when it has transformed that block already, instead
    // of transforming the block again. `other` must convolve the same input as this one (the
    // engine's head and tail of one channel do); run before this one over the same samples, it has
    // always transformed the block first. Otherwise this one does its own transform.
    template <int M> void takeInputSpectraFrom(const NonUniformConvolver<M>& other) noexcept
    {
        leader = &other;
        spectrumOfLeadersBlock = [](const void* c, int64_t b)
        { return static_cast<const NonUniformConvolver<M>*>(c)->spectrumOfBlock(b); };
    }

    // How many 512-tap products run per block besides the newest: shortPartitions - 1 when settled.
    int activeProducts() const noexcept { return activeCount; }

  private:
    // Applies f(buffer, floats) to every buffer, the segments' included.
    template <typename Function> void forEachBuffer(Function&& f) noexcept
    {
        f(inputHistory.get(), (size_t)(fftSize * N));
        f(spectra.get(), (size_t)(fftSize * N));
        f(buffers.get(), (size_t)(fftSize * 4));
        longPartitions.forEachBuffer(f);
    }

    float* workBuffer() noexcept { return buffers.get(); }
    float* olderProducts() noexcept { return buffers.get() + fftSize; }
    float* outputBlock() noexcept { return buffers.get() + 2 * fftSize; }
    float* overlap() noexcept { return buffers.get() + 2 * fftSize + blockSize; }
    float* transformScratch() noexcept { return buffers.get() + 3 * fftSize; }

    float* spectrumOf(int k) noexcept { return spectra.get() + (size_t)k * fftSize; }
    float* historySpectrum(int age) noexcept
    {
        return inputHistory.get() + (size_t)((newestHistoryEntry + age) % N) * fftSize;
    }

    void transformInto(float* spectrum, const float* taps) noexcept
    {
        std::memcpy(spectrum, taps, sizeof(float) * blockSize);
        std::memset(spectrum + blockSize, 0, sizeof(float) * blockSize);
        pffft_transform(fftSetup.get(), spectrum, spectrum, transformScratch(), PFFFT_FORWARD);
        NonUniformDetail::toPairedAndNormalised(spectrum, fftSize);
    }

    // The correction of partition k is the spectrum of its taps less the reference's.
    void refreshCorrection(int k) noexcept
    {
        const float* now = currentTaps[k];
        const float* reference = referenceTaps[k];
        float* spectrum = spectrumOf(k);
        deltaIsZero[k] = now == reference || std::memcmp(now, reference, sizeof(float) * blockSize) == 0;
        if (deltaIsZero[k])
        {
            std::memset(spectrum, 0, sizeof(float) * fftSize);
            return;
        }
        for (int i = 0; i < blockSize; ++i)
            spectrum[i] = now[i] - reference[i];
        std::memset(spectrum + blockSize, 0, sizeof(float) * blockSize);
        pffft_transform(fftSetup.get(), spectrum, spectrum, transformScratch(), PFFFT_FORWARD);
        NonUniformDetail::toPairedAndNormalised(spectrum, fftSize);
    }

    void activate(int k) noexcept
    {
        positionInActive[k] = activeCount;
        active[activeCount++] = k;
    }

    // The older products are spread evenly over the first 511 samples of a block, so the
    // boundary sample carries none of them.
    int dueAfter(int samplesWritten) const noexcept
    {
        constexpr int spreadOver = blockSize - 1;
        return (activeCount * samplesWritten + spreadOver - 1) / spreadOver;
    }

    // During a block, partition k meets the block k blocks before the one being written, which
    // is history entry k - 1 until the boundary pushes the new block.
    void accumulateProduct(int k) noexcept
    {
        SpectrumKernels::multiplyAccumulatePaired(historySpectrum(k - 1), spectrumOf(k), olderProducts(), 0,
                                                  fftSize);
    }

    // Only ever before partition k's spectrum is replaced: the spectrum is negated in place and
    // its product added.
    void takeOutProduct(int k) noexcept
    {
        float* spectrum = spectrumOf(k);
        for (int i = 0; i < fftSize; ++i)
            spectrum[i] = -spectrum[i];
        accumulateProduct(k);
    }

    void accumulateActiveUpTo(int end) noexcept
    {
        for (; nextActive < end; ++nextActive)
            accumulateProduct(active[nextActive]);
    }

    void runSegmentEvents() noexcept
    {
        auto taps = [this](int k) -> const float* { return currentTaps[k]; };
        longPartitions.runEvent(samplesSeen, taps);
        nextSegmentEvent = longPartitions.nextEventAt();
    }

    // The history entry the next boundary writes is the oldest, long out of the cache: its lines
    // are fetched part way through the block, so the boundary does not wait for them.
    void warmNextHistoryEntry() noexcept
    {
        const float* next = historySpectrum(N - 1);
        for (int i = 0; i < fftSize; i += 16)
            __builtin_prefetch(next + i, 1, 3);
        nextHistoryEntryWarm = true;
    }

    // Block b joins the history in the paired layout: its spectrum taken from the leader (see
    // takeInputSpectraFrom) when the leader has it, else transformed here.
    void pushInputSpectrum(int64_t b) noexcept
    {
        nextHistoryEntryWarm = false;
        newestHistoryEntry = (newestHistoryEntry + N - 1) % N;
        newestBlock = b;
        if (const float* transformed = leader != nullptr ? spectrumOfLeadersBlock(leader, b) : nullptr)
        {
            std::memcpy(historySpectrum(0), transformed, sizeof(float) * fftSize);
            return;
        }
        float* work = workBuffer();
        pffft_transform(fftSetup.get(), work, work, transformScratch(), PFFFT_FORWARD);
        SpectrumKernels::copySwappingPairedLayout(work, historySpectrum(0), fftSize);
    }

    void processBlockBoundary() noexcept
    {
        accumulateActiveUpTo(activeCount);
        float* work = workBuffer();
        const int64_t block = samplesSeen / blockSize;
        longPartitions.storeBlock(block, work);
        pushInputSpectrum(block);
        float* sum = olderProducts();
        SpectrumKernels::multiplyAccumulatePaired(historySpectrum(0), spectrumOf(0), sum, 0, fftSize);
        SpectrumKernels::copySwappingPairedLayout(sum, work, fftSize);
        std::memset(sum, 0, sizeof(float) * fftSize);
        pffft_transform(fftSetup.get(), work, work, transformScratch(), PFFFT_BACKWARD);

        // The output block now due: y over [512 b, 512 b + 512) for the block b just completed.
        const int64_t start = block * blockSize;
        const float* fromLong = longPartitions.outputAt(start);
        float* out = outputBlock();
        float* tail = overlap();
        for (int j = 0; j < blockSize; ++j)
        {
            out[j] = work[j] + tail[j] + fromLong[j];
            tail[j] = work[blockSize + j];
            work[blockSize + j] = 0.0f;
        }
        startBlock(block + 1);
    }

    // Before any product of block b: move corrections to rebuilt references, and drop the
    // corrections that have become zero.
    void startBlock(int64_t b) noexcept
    {
        moveCorrectionsToReference(longPartitions, b);
        int kept = 0;
        for (int i = 0; i < activeCount; ++i)
        {
            const int k = active[i];
            if (k >= shortPartitions && deltaIsZero[k])
            {
                positionInActive[k] = -1;
                continue;
            }
            positionInActive[k] = kept;
            active[kept++] = k;
        }
        activeCount = kept;
        nextActive = 0;
    }

    // A long partition rebuilt for the window starting at block w m is in use for the input
    // block that meets sub-partition r in output block w m + r; from that block on, the
    // correction of sub-partition r is taken against the snapshot the rebuild was made from.
    void moveCorrectionsToReference(NonUniformDetail::LongPartitionSegment& segment, int64_t b) noexcept
    {
        using State = NonUniformDetail::LongPartitionSegment::RebaseSlot::State;
        const int m = segment.blocksPerPartition();
        auto* slots = segment.slots();
        for (int s = 0; s < NonUniformDetail::LongPartitionSegment::slotCount; ++s)
        {
            auto& slot = slots[s];
            if (slot.state != State::switching || b < slot.firstSwitchBlock)
                continue;
            const int r = (int)(b - slot.firstSwitchBlock);
            const int k = segment.firstSubPartition() + slot.partition * m + r;
            if (k < N)
            {
                referenceTaps[k] = slot.snapshot[r];
                refreshCorrection(k);
                if (!deltaIsZero[k] && positionInActive[k] < 0)
                    activate(k);
            }
            if (r == m - 1)
                slot.state = State::idle;
        }
    }

    NonUniformDetail::Setup fftSetup;
    NonUniformDetail::Floats inputHistory, spectra, buffers;
    NonUniformDetail::LongPartitionSegment longPartitions;
    static constexpr size_t tableSize = (size_t)spannedPartitions;
    int active[tableSize] = {};
    int positionInActive[tableSize] = {};
    bool deltaIsZero[tableSize] = {};
    // The taps each partition holds, and those the long partitions' spectra were made from: the
    // caller's own, never copied.
    const float* currentTaps[tableSize] = {};
    const float* referenceTaps[tableSize] = {};
    int activeCount = 0;
    int nextActive = 0;
    int newestHistoryEntry = 0;
    int64_t newestBlock = -1;     // the input block the newest history entry holds, -1 for none
    const void* leader = nullptr; // see takeInputSpectraFrom
    const float* (*spectrumOfLeadersBlock)(const void*, int64_t) = nullptr;
    int writePos = 0;
    int64_t samplesSeen = 0;
    int64_t nextSegmentEvent = 0; // the input sample at which a long-partition segment has work
    bool nextHistoryEntryWarm = false;
    bool holdsState = false;   // buffers written since the last reset
    bool pagesInPlace = false; // every buffer's pages mapped
};

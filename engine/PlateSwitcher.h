#pragma once

#include <algorithm>
#include <cstring>

#include "ConvolutionEngine.h"
#include "IrSlot.h"

// Switches the convolvers to another plate IR without stopping the audio: its 690 partitions are
// transformed into the convolvers a few at a time over 106,382 samples, the head first, with no
// crossfade. The schedule is counted in samples since the switch, so it does not depend on the
// host's block sizes. Each load reads its partition straight from the selected pair's slots in the
// shared bank, which is read-only while any instance holds it: no copy of the pair is kept per
// instance. The slots must outlive the load; the processor holds the bank they belong to.
// Threads: audio thread only, except forgetSelection()/release() from the preparing thread.
struct PlateSwitcher
{
    static constexpr int idle = -1;
    // The counter's last value before it goes idle: the last load falls at 86 x 1236 = 106,296 (IR
    // partition 689) and the counter runs one dense step past it, to 86 x 1237 - 1, so a load spans
    // 106,382 samples (2.2 s at 48 kHz). Pinned by PlateSwitching.SixHundredNinetyTwoLoadsAt...
    // (the last load) and TheNextScheduledLoadIsTheFirstTheScheduleHasFromAnyCounterValue.
    static constexpr int lastCounterValue = 106381;
    // Below this counter one partition pair loads every 690 samples, from it on one every 86. The
    // designed figure; any value in (86 x 622, 86 x 623] = (53,492, 53,578] gives the same loads:
    // the sparse phase ends with IR partition 77 at 690 x 77 = 53,130 and the dense one starts with
    // 78 at 86 x 623 = 53,578 (a threshold at or below 53,492 would load 77 twice; above 53,578, skip
    // 78). Pinned by PlateSwitching.SixHundredNinetyTwoLoadsAt... (loads 77 and 78 and the table).
    static constexpr double densePhaseStart = 53560.8;
    // Index i of the schedule to tail entry: the sparse phase's i (4-77) is the IR partition, so
    // entry i - 4; the dense phase's i = floor(688 m / 690) starts at 621 for m = 623, and 621 - 547
    // is entry 74 (IR partition 78), where the sparse phase stopped. Any split between the phases'
    // indices (74 to 617) would do; 539 is the designed one.
    static constexpr int firstDenseIndexOffset = 547, phaseSplitIndex = 539;

    // Which convolver entry one scheduled load replaces.
    struct PartitionTarget
    {
        bool head;
        int entry; // head 0-3 or tail 0-685
        int irPartition() const noexcept { return head ? entry : entry + ConvolutionEngine::headPartitions; }
    };

    int currentPlateIndex = -1;
    int currentTimeIndex = -1;
    int partitionLoadCounter = 0;

  private:
    const float* sourceLeft = nullptr;
    const float* sourceRight = nullptr;

  public:
    // Forces a switch at the next block, whatever the parameters say.
    void forgetSelection() noexcept { currentPlateIndex = currentTimeIndex = -1; }

    void release() noexcept
    {
        forgetSelection();
        partitionLoadCounter = 0;
    }

    bool differsFromCurrent(int plate, int time) const noexcept
    {
        return plate != currentPlateIndex || time != currentTimeIndex;
    }

    // The pair the convolvers are being loaded from; null before the first switch.
    const float* currentLeft() const noexcept { return sourceLeft; }
    const float* currentRight() const noexcept { return sourceRight; }

    // Takes the new IR pair and restarts the load from its first partition.
    void switchTo(int plate, int time, const IrSlot& left, const IrSlot& right) noexcept
    {
        sourceLeft = left.data();
        sourceRight = right.data();
        partitionLoadCounter = 0;
        currentPlateIndex = plate;
        currentTimeIndex = time;
    }

    // The load scheduled at counter value n, if any. In the dense phase i = floor(688 m / 690) for
    // n = 86 m, so two tail entries (141 and 485) are loaded twice and every partition once at least.
    static bool scheduledLoad(int n, PartitionTarget& target) noexcept
    {
        const int h = n < densePhaseStart ? 1 : 8;
        const int step = irPartitionCount / h;
        if (n % step != 0)
            return false;
        const int i = h * n / irPartitionCount;
        if (i < ConvolutionEngine::headPartitions)
            target = {true, i};
        else
            target = {false, i - ConvolutionEngine::headPartitions < phaseSplitIndex
                                 ? i - ConvolutionEngine::headPartitions
                                 : i - firstDenseIndexOffset};
        return true;
    }

    // The counter value of the first scheduled load from counter value n on; idle if none is left.
    static int nextScheduledLoadFrom(int n) noexcept
    {
        constexpr int sparseStep = irPartitionCount, denseStep = irPartitionCount / 8;
        constexpr int firstDenseValue = (int)densePhaseStart + 1;
        const int sparse = (n + sparseStep - 1) / sparseStep * sparseStep;
        if (sparse < densePhaseStart)
            return sparse;
        const int dense = (std::max(n, firstDenseValue) + denseStep - 1) / denseStep * denseStep;
        return dense <= lastCounterValue ? dense : idle;
    }

    // The counter value at which tail entry e is first loaded: the inverse of scheduledLoad. The
    // sparse phase loads IR partition i at 690 i (tail entries 0-73); the dense one index
    // floor(688 m / 690) at 86 m, so entry e first at the least m with 688 m >= 690 (e + 547).
    static int counterOfFirstTailLoad(int e) noexcept
    {
        constexpr int sparseStep = irPartitionCount, denseStep = irPartitionCount / 8;
        constexpr int sparseEntries =
            (int)(densePhaseStart / sparseStep) + 1 - ConvolutionEngine::headPartitions;
        if (e < sparseEntries)
            return sparseStep * (e + ConvolutionEngine::headPartitions);
        const int i = e + firstDenseIndexOffset;
        return denseStep * ((irPartitionCount * i + 8 * denseStep - 1) / (8 * denseStep));
    }

    bool isLoading() const noexcept { return partitionLoadCounter != idle; }

    // How many samples pass before the next load is due: 0 if one is due before the next sample;
    // -1 if none is left (or none runs).
    int samplesUntilNextLoad() const noexcept
    {
        if (!isLoading())
            return -1;
        const int next = nextScheduledLoadFrom(partitionLoadCounter);
        return next == idle ? -1 : next - partitionLoadCounter;
    }

    // Lets samples pass in which no load is due (at most samplesUntilNextLoad(), if that is not -1).
    void skipSamplesWithoutLoads(int samples) noexcept
    {
        if (isLoading())
            partitionLoadCounter =
                partitionLoadCounter + samples > lastCounterValue ? idle : partitionLoadCounter + samples;
    }

    // Runs the schedule over one block's samples, before the block's audio. `load` receives each
    // PartitionTarget while partitionLoadCounter still holds the counter value of that load.
    template <typename LoadFunction> void runLoadPass(int numSamples, LoadFunction&& load)
    {
        int remaining = numSamples;
        while (remaining > 0 && isLoading())
        {
            const int untilLoad = samplesUntilNextLoad();
            if (untilLoad < 0 || untilLoad >= remaining)
            {
                skipSamplesWithoutLoads(remaining);
                return;
            }
            skipSamplesWithoutLoads(untilLoad);
            PartitionTarget target{};
            scheduledLoad(partitionLoadCounter, target);
            load(target);
            skipSamplesWithoutLoads(1);
            remaining -= untilLoad + 1;
        }
    }

    template <template <int> class TailConvolver>
    void runLoadPass(int numSamples, ConvolutionEngineWith<TailConvolver>& engine) noexcept
    {
        runLoadPass(numSamples,
                    [this, &engine](PartitionTarget target)
                    {
                        if (partitionLoadCounter == 0)
                            announceTailLoads(engine);
                        loadInto(engine, target);
                    });
    }

    // At a switch's first load, the tails are told which taps come into which entry when.
    template <template <int> class TailConvolver>
    void announceTailLoads(ConvolutionEngineWith<TailConvolver>& engine) noexcept
    {
        if (sourceLeft == nullptr)
            return;
        engine.expectTailLoads(sourceLeft, sourceRight,
                               [](int e) { return (int64_t)counterOfFirstTailLoad(e); });
    }

    template <template <int> class TailConvolver>
    void loadInto(ConvolutionEngineWith<TailConvolver>& engine, PartitionTarget target) noexcept
    {
        if (sourceLeft == nullptr)
            return;
        const size_t offset = (size_t)target.irPartition() * irPartitionSize;
        const float* left = sourceLeft + offset;
        const float* right = sourceRight + offset;
        if (target.head)
        {
            engine.headLeft.loadPartition(target.entry, left);
            engine.headRight.loadPartition(target.entry, right);
        }
        else
        {
            engine.tailLeft.loadPartition(target.entry, left);
            engine.tailRight.loadPartition(target.entry, right);
        }
    }
};

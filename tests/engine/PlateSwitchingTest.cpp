/*
 * Drives the plate switcher on its own and checks when each impulse-response partition is loaded,
 * where it lands and whose data it holds. A switch selects a pair of slots and sets the counter to
 * zero; each load pass then moves the counter on by a block's samples and hands the loads due on
 * the way to a callback or a convolution engine. Some tests compare the recorded loads with a
 * schedule computed here, others the engine's stored taps or its output. Where audio is processed,
 * the pass for a block must come before that block's samples.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "PlateSwitcher.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace
{
// One scheduled load. Entries count from zero within the head or the tail, so IR partition 4, the
// first after the four head partitions, is tail entry 0.
struct Load
{
    int counter;
    bool head;
    int entry;
    bool operator==(const Load& o) const
    {
        return counter == o.counter && head == o.head && entry == o.entry;
    }
};

// Runs a whole load in host blocks of one size and records every load with its counter value.
std::vector<Load> recordSchedule(int blockSize)
{
    // The recording callback never reads the taps, so one slot can serve both channels and its
    // contents don't matter.
    auto switcher = std::make_unique<PlateSwitcher>();
    auto slot = std::make_unique<IrSlot>();
    switcher->switchTo(2, 2, *slot, *slot);
    std::vector<Load> loads;
    // 120000 samples reach past the last load at 106296 for each block size used, so the counter
    // must be idle afterwards.
    for (int done = 0; done < 120000; done += blockSize)
        switcher->runLoadPass(
            blockSize,
            [&](PlateSwitcher::PartitionTarget target) {
                // The counter is read inside the callback, where it must stand at this load's own
                // value and not at the block's start or end; otherwise the record would change
                // with the block size.
                loads.push_back({switcher->partitionLoadCounter, target.head, target.entry});
            });
    EXPECT_EQ(switcher->partitionLoadCounter, PlateSwitcher::idle) << "the load has ended";
    return loads;
}

// The schedule as the design states it: head 0-3 and IR partitions 4-77 every 690 samples, then
// every 86 samples (counter 86 m, m = 623 to 1236) IR partition floor(688 m / 690) - 543, which
// runs from 78 to 689.
std::vector<Load> designedSchedule()
{
    std::vector<Load> loads;
    for (int p = 0; p < 78; ++p)
        loads.push_back({690 * p, p < 4, p < 4 ? p : p - 4});
    // The integer division gives floor(688 m / 690), and the extra 4 turns an IR partition into a
    // tail entry. For m = 623 it is 621, so partition 78 and tail entry 74, at counter 53578.
    for (int m = 623; m <= 1236; ++m)
        loads.push_back({86 * m, false, 688 * m / 690 - 543 - 4});
    return loads;
}
} // namespace

TEST(PlateSwitching, SixHundredNinetyTwoLoadsAtTheDesignedCounterValuesForAnyBlockSize)
{
    const auto expected = designedSchedule();
    ASSERT_EQ(expected.size(), 692u);
    for (const int blockSize : {1, 37, 64, 2048})
    {
        SCOPED_TRACE(blockSize);
        const auto loads = recordSchedule(blockSize);
        // Must hold before the loop, which indexes both lists by the same position.
        ASSERT_EQ(loads.size(), 692u);
        for (size_t i = 0; i < loads.size(); ++i)
            ASSERT_TRUE(loads[i] == expected[i])
                << "load " << i << ": counter " << loads[i].counter << " head " << loads[i].head << " entry "
                << loads[i].entry << ", designed " << expected[i].counter << " " << expected[i].head << " "
                << expected[i].entry;

        // Landmarks of the table.
        EXPECT_TRUE((loads[3] == Load{2070, true, 3}));
        EXPECT_TRUE((loads[4] == Load{2760, false, 0}));
        EXPECT_TRUE((loads[77] == Load{53130, false, 73}));
        // The change of pace: this load comes 448 samples after the one before it, and from here
        // on they are 86 apart.
        EXPECT_TRUE((loads[78] == Load{53578, false, 74}));
        EXPECT_TRUE((loads.back() == Load{106296, false, 685}));

        std::map<int, int> tailLoads;
        for (const auto& load : loads)
            if (!load.head)
                ++tailLoads[load.entry];
        EXPECT_EQ(tailLoads.size(), 686u) << "every tail entry is loaded";
        // The quotient falls behind m by one every 345 steps, so it repeats there: m = 690 and 691
        // both give 688, tail entry 141, and m = 1035 and 1036 both give 1032, tail entry 485.
        // That is why 688 tail loads cover 686 entries.
        for (const auto& [entry, count] : tailLoads)
            EXPECT_EQ(count, entry == 141 || entry == 485 ? 2 : 1) << "tail entry " << entry;
    }
}

// The loads are found by jumping to the next scheduled one: from every counter value, that is the
// first value at which the schedule has a load, or none once the last has passed.
TEST(PlateSwitching, TheNextScheduledLoadIsTheFirstTheScheduleHasFromAnyCounterValue)
{
    int expected = PlateSwitcher::idle;
    // Walking down from the last value lets one variable hold the nearest load at or above n, and
    // idle stands for none left.
    for (int n = PlateSwitcher::lastCounterValue; n >= 0; --n)
    {
        PlateSwitcher::PartitionTarget target{};
        if (PlateSwitcher::scheduledLoad(n, target))
            expected = n;
        ASSERT_EQ(PlateSwitcher::nextScheduledLoadFrom(n), expected) << "counter " << n;
    }
}

TEST(PlateSwitching, LargeBlocksLoadUpToTwentyFourPartitionsBeforeTheirAudio)
{
    auto switcher = std::make_unique<PlateSwitcher>();
    auto slot = std::make_unique<IrSlot>();
    switcher->switchTo(0, 0, *slot, *slot);
    int largest = 0;
    for (int block = 0; block < 60; ++block)
    {
        int loads = 0;
        switcher->runLoadPass(2048, [&](PlateSwitcher::PartitionTarget) { ++loads; });
        largest = std::max(largest, loads);
    }
    // In the dense part a block spans 2048 / 86 = 23.8 spacings, so it holds 23 or 24 loads. The
    // 60 blocks cover the whole schedule, so the dense part is reached.
    EXPECT_EQ(largest, 24);
}

TEST(PlateSwitching, ASecondSwitchRestartsTheLoadWithTheNewestIr)
{
    auto engine = std::make_unique<ConvolutionEngine>();
    auto switcher = std::make_unique<PlateSwitcher>();
    auto first = std::make_unique<IrSlot>();
    auto second = std::make_unique<IrSlot>();
    // A constant first IR and a noise second one make it certain that a partition left over from
    // the first load fails the comparison at the end.
    first->fill(0.25f);
    const auto taps = EngineTestSupport::noise(irSlotLength, 11);
    std::copy(taps.begin(), taps.end(), second->begin());

    switcher->switchTo(1, 3, *first, *first);
    switcher->runLoadPass(30000, *engine);
    ASSERT_EQ(switcher->partitionLoadCounter, 30000);
    ASSERT_TRUE(switcher->differsFromCurrent(1, 4));
    // The selected pair counts as current while its load is still running, so asking for it again
    // is no reason to restart.
    EXPECT_FALSE(switcher->differsFromCurrent(1, 3));
    switcher->switchTo(1, 4, *second, *second);
    EXPECT_EQ(switcher->partitionLoadCounter, 0);
    EXPECT_EQ(switcher->currentTimeIndex, 4);

    std::vector<Load> loads;
    switcher->runLoadPass(30000,
                          [&](PlateSwitcher::PartitionTarget target)
                          {
                              // Recording alone would leave the engine untouched, so the callback
                              // also does the load that the engine overload would have done.
                              loads.push_back({switcher->partitionLoadCounter, target.head, target.entry});
                              switcher->loadInto(*engine, target);
                          });
    // The pass covers counters 0 to 29999: partition 43 falls at 690 * 43 = 29670, and partition
    // 44 would fall at 30360.
    ASSERT_EQ(loads.size(), 44u) << "partitions 0-43 again, in the same order";
    EXPECT_TRUE((loads.front() == Load{0, true, 0}));
    EXPECT_TRUE((loads.back() == Load{29670, false, 39}));

    // The reloaded entries hold the newest IR.
    EXPECT_EQ(std::memcmp(engine->tailLeft.partitionTaps(39), second->data() + 43 * irPartitionSize,
                          sizeof(float) * irPartitionSize),
              0);
}

// A switch waits for the next block boundary of the tail convolvers after its first tail load.
TEST(PlateSwitching, FirstTailOutputFollowsTheHostBlocks)
{
    struct Case
    {
        int blockSize;
        int firstNonZero;
    };
    // The first tail load is due at 2760. In blocks of 512 it belongs to the pass before sample
    // 2560, and output starts 511 samples later at 3071; one block of 4096 loads it before sample
    // 0, so output starts at 511.
    const Case cases[] = {{512, 3071}, {4096, 511}};
    auto ir = std::make_unique<IrSlot>();
    ir->fill(0.001f);
    const auto input = EngineTestSupport::noise(8192, 12);
    for (const auto& c : cases)
    {
        auto engine = std::make_unique<ConvolutionEngine>();
        auto switcher = std::make_unique<PlateSwitcher>();
        switcher->switchTo(0, 0, *ir, *ir);
        int firstNonZero = -1;
        for (int start = 0; start < (int)input.size() && firstNonZero < 0; start += c.blockSize)
        {
            switcher->runLoadPass(c.blockSize, *engine);
            // The block is run to its end even after a hit; the second condition keeps the first
            // index from being overwritten.
            for (int n = start; n < start + c.blockSize; ++n)
                if (engine->tailLeft.processSample(input[(size_t)n]) != 0.0f && firstNonZero < 0)
                    firstNonZero = n;
        }
        EXPECT_EQ(firstNonZero, c.firstNonZero) << "blocks of " << c.blockSize;
    }
}

TEST(PlateSwitching, ReleaseRestartsTheLoadAtTheNextBlock)
{
    auto switcher = std::make_unique<PlateSwitcher>();
    auto slot = std::make_unique<IrSlot>();
    switcher->switchTo(4, 6, *slot, *slot);
    switcher->runLoadPass(500, [](PlateSwitcher::PartitionTarget) {});
    switcher->release();
    EXPECT_EQ(switcher->partitionLoadCounter, 0);
    // After a release even the pair selected before counts as different, so asking for it again
    // starts a full load.
    EXPECT_TRUE(switcher->differsFromCurrent(4, 6));
}

// Each load reads its partition from the selected slots when it comes: the partitions not yet
// loaded still hold the previous IR, and once the load has run every partition is the new one.
TEST(PlateSwitching, EachLoadTakesItsPartitionFromTheSelectedSlots)
{
    auto engine = std::make_unique<ConvolutionEngine>();
    auto switcher = std::make_unique<PlateSwitcher>();
    auto left = std::make_unique<IrSlot>();
    auto right = std::make_unique<IrSlot>();
    const auto taps = EngineTestSupport::noise(irSlotLength, 31);
    std::copy(taps.begin(), taps.end(), left->begin());
    // The right IR is the left one negated, so swapped channels or one slot used for both would
    // fail the comparison.
    std::transform(taps.begin(), taps.end(), right->begin(), [](float x) { return -x; });

    switcher->switchTo(0, 0, *left, *right);
    EXPECT_EQ(switcher->currentLeft(), left->data());
    EXPECT_EQ(switcher->currentRight(), right->data());
    // Compares both channels of one IR partition bit for bit with the slots, mapping partitions
    // below the head count to the head convolvers and the rest, shifted down by that count, to the
    // tail ones.
    auto partitionMatches = [&](int p)
    {
        const size_t offset = (size_t)p * irPartitionSize;
        const size_t bytes = sizeof(float) * irPartitionSize;
        const bool head = p < ConvolutionEngine::headPartitions;
        const int entry = head ? p : p - ConvolutionEngine::headPartitions;
        const float* loadedLeft =
            head ? engine->headLeft.partitionTaps(entry) : engine->tailLeft.partitionTaps(entry);
        const float* loadedRight =
            head ? engine->headRight.partitionTaps(entry) : engine->tailRight.partitionTaps(entry);
        return std::memcmp(loadedLeft, left->data() + offset, bytes) == 0 &&
               std::memcmp(loadedRight, right->data() + offset, bytes) == 0;
    };
    EXPECT_FALSE(partitionMatches(0)) << "nothing loaded before the first load";

    // A pass of 2071 samples covers counters 0 to 2070, so the load at 2070 is just included; one
    // sample fewer would leave partition 3 out.
    switcher->runLoadPass(2071, *engine); // head partitions 0-3 loaded, at 0, 690, 1380 and 2070
    for (int p = 0; p < 4; ++p)
        EXPECT_TRUE(partitionMatches(p)) << "partition " << p;
    EXPECT_FALSE(partitionMatches(4));

    // Exactly the counter values that remain, 2071 to the last one inclusive, after which the
    // counter must be idle.
    switcher->runLoadPass(PlateSwitcher::lastCounterValue + 1 - 2071, *engine);
    EXPECT_EQ(switcher->partitionLoadCounter, PlateSwitcher::idle);
    for (int p = 0; p < irPartitionCount; ++p)
        ASSERT_TRUE(partitionMatches(p)) << "partition " << p;
}

// The switch announces each tail entry's load at the counter value the schedule first loads it.
TEST(PlateSwitching, TheAnnouncedLoadOfEveryTailEntryIsItsFirstScheduledOne)
{
    std::vector<int> firstLoad(ConvolutionEngine::tailPartitions, -1);
    for (int n = 0; n <= PlateSwitcher::lastCounterValue; ++n)
    {
        PlateSwitcher::PartitionTarget target{};
        // Entries 141 and 485 are scheduled twice, and the test for a negative value keeps the
        // earlier counter: entry 141 stays at 86 * 690 = 59340 and not 59426.
        if (PlateSwitcher::scheduledLoad(n, target) && !target.head && firstLoad[(size_t)target.entry] < 0)
            firstLoad[(size_t)target.entry] = n;
    }
    for (int e = 0; e < ConvolutionEngine::tailPartitions; ++e)
        EXPECT_EQ(PlateSwitcher::counterOfFirstTailLoad(e), firstLoad[(size_t)e]) << "tail entry " << e;
}

#include <gtest/gtest.h>

#include "NonUniformConvolver.h"
#include "SpectrumKernels.h"
#include "StagedTransform.h"
#include "convolution/PartitionedConvolver.h"
#include "engine/EngineTestSupport.h"

#include <pffft.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The non-uniform convolver must give what the uniform one gives, sample by sample, whatever
// partitions are loaded when: it holds the long part of the IR in 8192-tap partitions
// plus 512-tap corrections while loads come in, which changes only the float rounding.
namespace
{
constexpr double relativeTolerance = 1e-5;

// The partition counts the reverb runs the convolver at: each channel's tail and head.
constexpr int tailPartitions = 686, headPartitions = 4;

// Sets one multiply-accumulate kernel for the life of the object, then the CPU's choice again.
struct ForcedKernel
{
    explicit ForcedKernel(SpectrumKernels::Kind kind) { SpectrumKernels::force(kind); }
    ~ForcedKernel() { SpectrumKernels::chooseFromCpu(); }
};

std::vector<SpectrumKernels::Kind> kernelsOnThisCpu()
{
    std::vector<SpectrumKernels::Kind> kinds{SpectrumKernels::Kind::sse};
    if (SpectrumKernels::cpuHasAvx2())
        kinds.push_back(SpectrumKernels::Kind::avx2);
    return kinds;
}

const char* nameOf(SpectrumKernels::Kind kind)
{
    return kind == SpectrumKernels::Kind::avx2 ? "AVX2" : "SSE";
}

// Worst sample error over the reference's RMS.
struct ErrorMeter
{
    double sumSquares = 0.0, worst = 0.0;
    size_t count = 0;

    void add(float expected, float actual)
    {
        sumSquares += (double)expected * expected;
        worst = std::max(worst, std::abs((double)actual - (double)expected));
        ++count;
    }
    double rms() const { return std::sqrt(sumSquares / (double)std::max<size_t>(count, 1)); }
    void expectWithinRounding(const std::string& what) const
    {
        ASSERT_GT(rms(), 1e-3) << what << ": the reference carries a signal";
        EXPECT_LE(worst, relativeTolerance * rms()) << what;
    }
};

// Noise taps in the first `holding` partitions, zeros after them (as in an IR shorter than its slot).
std::vector<float> randomTaps(int partitions, int seed, int holding = 1 << 30)
{
    const int length = partitions * convolutionBlockSize;
    auto taps = EngineTestSupport::noise(length, seed, 1.0f / std::sqrt((float)length));
    if (holding < partitions)
        std::fill(taps.begin() + (ptrdiff_t)holding * convolutionBlockSize, taps.end(), 0.0f);
    return taps;
}

// One scenario: every partition loaded from IR A at the start; at `reloadAt` a run of loads of IR
// B, one partition every `loadSpacing` samples, in order from `firstReloaded`; optionally a reset
// part way through a block and IR A loaded whole again. Either IR may hold zeros from some
// partition on, as every IR shorter than its slot does.
struct Scenario
{
    const char* what;
    int reloadAt, loadSpacing, firstReloaded, length;
    int resetAt = -1;
    int aHolding = 1 << 30, bHolding = 1 << 30;
};

template <int N> void expectMatchesUniform(const Scenario& scenario, int lane = 0)
{
    auto uniform = std::make_unique<PartitionedConvolver<N>>();
    auto fast = std::make_unique<NonUniformConvolver<N>>();
    fast->setLane(lane);
    const auto a = randomTaps(N, 61, scenario.aHolding);
    const auto b = randomTaps(N, 62, scenario.bHolding);
    const auto input = EngineTestSupport::noise(scenario.length, 63);
    auto loadBoth = [&](int k, const std::vector<float>& taps)
    {
        uniform->loadPartition(k, taps.data() + (size_t)k * convolutionBlockSize);
        fast->loadPartition(k, taps.data() + (size_t)k * convolutionBlockSize);
    };
    for (int k = 0; k < N; ++k)
        loadBoth(k, a);

    ErrorMeter meter;
    for (int t = 0; t < scenario.length; ++t)
    {
        const int sinceReload = t - scenario.reloadAt;
        if (sinceReload >= 0 && sinceReload % scenario.loadSpacing == 0)
        {
            const int k = scenario.firstReloaded + sinceReload / scenario.loadSpacing;
            if (k < N)
                loadBoth(k, b);
        }
        if (t == scenario.resetAt)
        {
            uniform->reset();
            fast->reset();
            for (int k = 0; k < N; ++k)
                loadBoth(k, a);
        }
        meter.add(uniform->processSample(input[(size_t)t]), fast->processSample(input[(size_t)t]));
    }
    meter.expectWithinRounding(std::string(scenario.what) + ", " + std::to_string(N) + " partitions, lane " +
                               std::to_string(lane));
}
} // namespace

// Loads land in the 512-tap head and in the 8192-tap partitions, one at a time or
// in bursts at the same sample, while long partitions are being rebuilt, and across a reset; and
// between IRs of different lengths, whose all-zero long partitions the convolver leaves out.
TEST(NonUniformConvolver, MatchesTheUniformConvolverWithEitherKernel)
{
    const Scenario scenarios[] = {
        {"settled, no loads", 1 << 30, 1, 0, 200000},
        {"a whole reload, sparse", 30000, 690, 0, 560000},
        {"a whole reload, dense, from the long part", 20000, 86, 40, 200000},
        {"one load into a long partition", 50001, 0x7fffffff, 100, 150000},
        {"loads at every sample", 40000, 1, 10, 150000},
        {"a reset part way through a block", 30000, 300, 0, 250000, 120123},
        {"a whole reload to a shorter IR, dense", 20000, 86, 0, 300000, -1, 1 << 30, 300},
        {"a whole reload to a longer IR, sparse", 30000, 690, 0, 560000, -1, 200},
        {"a short IR, settled", 1 << 30, 1, 0, 200000, -1, 45},
        {"one load into a silent long partition", 50001, 0x7fffffff, 150, 150000, -1, 100},
    };
    for (const auto kind : kernelsOnThisCpu())
    {
        SCOPED_TRACE(nameOf(kind));
        const ForcedKernel forced(kind);
        for (const auto& scenario : scenarios)
        {
            expectMatchesUniform<tailPartitions>(scenario);
            expectMatchesUniform<tailPartitions>(scenario, 1);
            expectMatchesUniform<headPartitions>(scenario);
        }
        // Shapes at the edges: no long part (one partition, all 32 at 512 taps), a long partition
        // cut short to one sub-partition, and one whole and one cut short.
        expectMatchesUniform<1>(scenarios[1]);
        expectMatchesUniform<32>(scenarios[2]);
        expectMatchesUniform<33>(scenarios[1]);
        expectMatchesUniform<49>(scenarios[4]);
    }
}

// Every partition of another IR loaded between two samples, part way through a block.
TEST(NonUniformConvolver, AWholeIrLoadedAtOneSampleActsAtTheNextBoundary)
{
    constexpr int N = tailPartitions;
    auto uniform = std::make_unique<PartitionedConvolver<N>>();
    auto fast = std::make_unique<NonUniformConvolver<N>>();
    const auto a = randomTaps(N, 71);
    const auto b = randomTaps(N, 72);
    const auto input = EngineTestSupport::noise(200000, 73);
    ErrorMeter meter;
    for (int t = 0; t < (int)input.size(); ++t)
    {
        if (t == 0 || t == 70000 + 299)
            for (int k = 0; k < N; ++k)
            {
                const auto& taps = t == 0 ? a : b;
                uniform->loadPartition(k, taps.data() + (size_t)k * convolutionBlockSize);
                fast->loadPartition(k, taps.data() + (size_t)k * convolutionBlockSize);
            }
        meter.add(uniform->processSample(input[(size_t)t]), fast->processSample(input[(size_t)t]));
    }
    meter.expectWithinRounding("whole IR at once");
}

// Once a load is over and the long partitions are rebuilt, only the 31 older 512-tap products
// run per block: the corrections are gone, which is what makes the settled convolver cheap.
TEST(NonUniformConvolver, CorrectionsVanishOnceTheLongPartitionsAreRebuilt)
{
    constexpr int N = tailPartitions;
    constexpr int settledProducts = NonUniformConvolver<N>::shortPartitions - 1;
    static_assert(settledProducts == 31);
    auto fast = std::make_unique<NonUniformConvolver<N>>();
    const auto taps = randomTaps(N, 81);
    for (int k = 0; k < N; ++k)
        fast->loadPartition(k, taps.data() + (size_t)k * convolutionBlockSize);
    EXPECT_EQ(fast->activeProducts(), N - 1) << "right after the load every long sub-partition is corrected";
    for (int t = 0; t < 48000 * 4; ++t)
        fast->processSample(0.0f);
    EXPECT_EQ(fast->activeProducts(), settledProducts);

    // Loading the same taps again changes nothing and needs no correction.
    fast->loadPartition(300, taps.data() + (size_t)300 * convolutionBlockSize);
    fast->processSample(0.0f);
    for (int t = 0; t < convolutionBlockSize; ++t)
        fast->processSample(0.0f);
    EXPECT_EQ(fast->activeProducts(), settledProducts);
}

namespace
{
struct AlignedSpectra
{
    float* a = static_cast<float*>(pffft_aligned_malloc(sizeof(float) * 8192));
    float* b = static_cast<float*>(pffft_aligned_malloc(sizeof(float) * 8192));
    float* expected = static_cast<float*>(pffft_aligned_malloc(sizeof(float) * 8192));
    float* actual = static_cast<float*>(pffft_aligned_malloc(sizeof(float) * 8192));
    ~AlignedSpectra()
    {
        for (auto* p : {a, b, expected, actual})
            pffft_aligned_free(p);
    }
};
} // namespace

// Each kernel against PFFFT's own multiply-accumulate in its unordered layout, whole and in
// slices (the long partitions' products are done a slice at a time), including the first group
// where the DC and Nyquist bins are real.
TEST(SpectrumKernels, EachKernelMatchesPffftsMultiplyAccumulateWholeAndInSlices)
{
    struct Slicing
    {
        int size;
        std::vector<int> cuts;
    };
    const Slicing slicings[] = {{1024, {}}, {1024, {16, 512, 1008}}, {8192, {32, 4096, 4112}}, {16, {}}};
    AlignedSpectra s;
    juce::Random random(91);
    for (const auto& slicing : slicings)
    {
        PFFFT_Setup* setup = pffft_new_setup(slicing.size < 32 ? 32 : slicing.size, PFFFT_REAL);
        const int size = slicing.size < 32 ? 32 : slicing.size;
        for (const auto kind : kernelsOnThisCpu())
        {
            for (int i = 0; i < size; ++i)
            {
                s.a[i] = random.nextFloat() * 2.0f - 1.0f;
                s.b[i] = random.nextFloat() * 2.0f - 1.0f;
                s.expected[i] = s.actual[i] = random.nextFloat();
            }
            pffft_zconvolve_accumulate(setup, s.a, s.b, s.expected, 0.25f);
            auto kernel = kind == SpectrumKernels::Kind::avx2 ? SpectrumKernels::multiplyAccumulateAvx2
                                                              : SpectrumKernels::multiplyAccumulateSse;
            int begin = 0;
            for (const int cut : slicing.cuts)
            {
                kernel(s.a, s.b, s.actual, begin, cut, 0.25f);
                begin = cut;
            }
            kernel(s.a, s.b, s.actual, begin, size, 0.25f);
            for (int i = 0; i < size; ++i)
                ASSERT_NEAR(s.actual[i], s.expected[i], 1e-6f)
                    << nameOf(kind) << " size " << size << " float " << i;
        }
        pffft_destroy_setup(setup);
    }
}

// The paired kernels take spectra in the paired layout, with the normalisation folded into one of
// them: against PFFFT's multiply-accumulate in its own layout, whole and in slices, several
// products in turn into one accumulator.
TEST(SpectrumKernels, PairedKernelsMatchPffftsMultiplyAccumulateWholeAndInSlices)
{
    constexpr int size = 2048;
    const std::vector<std::vector<int>> slicings = {{}, {16, 1024, 2032}};
    PFFFT_Setup* setup = pffft_new_setup(size, PFFFT_REAL);
    juce::Random random(95);
    AlignedSpectra s;
    for (const auto& cuts : slicings)
        for (const auto kind : kernelsOnThisCpu())
        {
            for (int i = 0; i < size; ++i)
                s.expected[i] = s.actual[i] = random.nextFloat();
            SpectrumKernels::swapPairedLayout(s.actual, size);
            auto kernel = kind == SpectrumKernels::Kind::avx2 ? SpectrumKernels::multiplyAccumulatePairedAvx2
                                                              : SpectrumKernels::multiplyAccumulatePairedSse;
            for (int product = 0; product < 3; ++product)
            {
                for (int i = 0; i < size; ++i)
                {
                    s.a[i] = random.nextFloat() * 2.0f - 1.0f;
                    s.b[i] = random.nextFloat() * 2.0f - 1.0f;
                }
                pffft_zconvolve_accumulate(setup, s.a, s.b, s.expected, 0.25f);
                SpectrumKernels::swapPairedLayout(s.a, size);
                SpectrumKernels::swapPairedLayout(s.b, size);
                for (int i = 0; i < size; ++i)
                    s.b[i] *= 0.25f;
                int begin = 0;
                for (const int cut : cuts)
                {
                    kernel(s.a, s.b, s.actual, begin, cut);
                    begin = cut;
                }
                kernel(s.a, s.b, s.actual, begin, size);
            }
            SpectrumKernels::swapPairedLayout(s.actual, size);
            for (int i = 0; i < size; ++i)
                ASSERT_NEAR(s.actual[i], s.expected[i], 2e-6f)
                    << nameOf(kind) << ", " << cuts.size() << " cuts, float " << i;
        }
    pffft_destroy_setup(setup);
}

// A transform run stage by stage, with anything done between the stages, is PFFFT's own transform
// bit for bit, in both directions, at the sizes the convolvers use and at sizes whose radix passes
// end in a pass of 2 (2048, 8192) or not (1024, 16384).
TEST(StagedTransform, StagesInTurnGivePffftsTransformBitForBit)
{
    for (const int size : {1024, 2048, 8192, 16384})
        for (const auto direction : {PFFFT_FORWARD, PFFFT_BACKWARD})
        {
            PFFFT_Setup* setup = pffft_new_setup(size, PFFFT_REAL);
            auto buffer = [size]
            { return static_cast<float*>(pffft_aligned_malloc(sizeof(float) * (size_t)size)); };
            float *expected = buffer(), *actual = buffer(), *scratch = buffer(), *otherScratch = buffer();
            juce::Random random(size);
            for (int i = 0; i < size; ++i)
                expected[i] = actual[i] = random.nextFloat() * 2.0f - 1.0f;
            pffft_transform(setup, expected, expected, otherScratch, direction);
            const int stages = stagedTransformStageCount(setup);
            EXPECT_GE(stages, size >= 8192 ? 6 : 5) << size;
            for (int stage = 0; stage < stages; ++stage)
            {
                runTransformStage(setup, actual, scratch, stage, direction);
                // Other transforms between the stages, with scratch of their own, change nothing.
                pffft_transform(setup, otherScratch, otherScratch, nullptr, direction);
            }
            EXPECT_EQ(0, std::memcmp(expected, actual, sizeof(float) * (size_t)size))
                << size << (direction == PFFFT_FORWARD ? " forward" : " backward");
            for (auto* p : {expected, actual, scratch, otherScratch})
                pffft_aligned_free(p);
            pffft_destroy_setup(setup);
        }
}

// The long partitions' fixed room, for the convolver's 8192-tap partitions in either lane: each
// transform's stages fit the schedule's maxStages, and the rebuild slots cover every rebuild that
// can be in flight. One rebuild transforms at a time, a stage per rebuild slice of the lane, and a
// slot is held for at most three periods, so slotCount must hold three periods' rebuilds.
TEST(LongPartitionSchedule, HasRoomForEveryStageAndASlotForEveryRebuildInFlight)
{
    using Convolver = NonUniformConvolver<tailPartitions>;
    using NonUniformDetail::LongPartitionSchedule;
    constexpr int period = Convolver::longBlocks * convolutionBlockSize;
    const auto setup = NonUniformDetail::makeSetup(2 * period);
    const int stages = stagedTransformStageCount(setup.get());
    EXPECT_LE(stages, LongPartitionSchedule::maxStages);
    for (const auto& timing : Convolver::longTimings)
    {
        const LongPartitionSchedule schedule(period, stages, timing);
        int rebuildSlices = 0;
        for (int q = 0; q < period; ++q)
            rebuildSlices += schedule.isRebuildSlot(q) ? 1 : 0;
        EXPECT_EQ(rebuildSlices,
                  period / convolutionBlockSize * LongPartitionSchedule::usableSlicesPerBlock / 2);
        const int rebuildsPerPeriod = rebuildSlices / stages;
        EXPECT_GE(NonUniformDetail::PartitionRebuilds::slotCount, 3 * rebuildsPerPeriod);
        // A rebuild started in a period's last rebuild slice transforms in the next period's
        // first `stages` rebuild slices, done before that period's products are all summed, so
        // it takes effect there: the three periods hold.
        int finished = schedule.nextRebuildSlotFrom(0);
        for (int stage = 1; stage < stages; ++stage)
            finished = schedule.nextRebuildSlotFrom(finished + 1);
        EXPECT_LT(finished, schedule.productsTo());
    }
}

// Where a callback holds half a 64-sample slice (96 kHz in blocks of 64), the transforms' stages
// get half slices of their own: no half slice holds two stages of the two lanes together, nor a
// stage and a rebuild slot or a transform's preparation or finish of the same lane. The heaviest
// stages, each transform's first and last, fall in different blocks of 512, none in a block's
// fifth slice (the 512-sample partitions' deferred inverse transforms).
TEST(LongPartitionSchedule, TransformStagesFallInHalfSlicesOfTheirOwn)
{
    using Convolver = NonUniformConvolver<tailPartitions>;
    using NonUniformDetail::LongPartitionSchedule;
    constexpr int period = Convolver::longBlocks * convolutionBlockSize;
    constexpr int half = LongPartitionSchedule::sliceSamples / 2;
    const auto setup = NonUniformDetail::makeSetup(2 * period);
    const int stages = stagedTransformStageCount(setup.get());
    std::vector<int> stagesInHalf(period / half, 0);
    std::vector<int> heavyBlocks;
    for (const auto& timing : Convolver::longTimings)
    {
        const LongPartitionSchedule schedule(period, stages, timing);
        std::vector<int> laneStages(period / half, 0), otherWork(period / half, 0);
        for (int k = 0; k < stages; ++k)
            for (const int at : {schedule.forwardAt(k), schedule.inverseAt(k)})
            {
                ++laneStages[(size_t)(at / half)];
                ++stagesInHalf[(size_t)(at / half)];
            }
        for (const int at : {schedule.forwardPrepareAt(), schedule.forwardFinishAt(),
                             schedule.inversePrepareAt(), schedule.inverseFinishAt()})
        {
            ASSERT_GE(at, 0);
            ASSERT_LT(at, period);
            ++otherWork[(size_t)(at / half)];
        }
        for (int q = 0; q < period; ++q)
            otherWork[(size_t)(q / half)] += schedule.isRebuildSlot(q) ? 1 : 0;
        for (size_t h = 0; h < laneStages.size(); ++h)
            EXPECT_FALSE(laneStages[h] > 0 && otherWork[h] > 0) << "half slice " << h;
        for (const int at : {schedule.forwardAt(0), schedule.forwardAt(stages - 1), schedule.inverseAt(0),
                             schedule.inverseAt(stages - 1)})
        {
            EXPECT_NE(at % convolutionBlockSize / LongPartitionSchedule::sliceSamples, 4) << at;
            heavyBlocks.push_back(at / convolutionBlockSize);
        }
    }
    for (size_t h = 0; h < stagesInHalf.size(); ++h)
        EXPECT_LE(stagesInHalf[h], 1) << "half slice " << h;
    std::sort(heavyBlocks.begin(), heavyBlocks.end());
    EXPECT_EQ(std::unique(heavyBlocks.begin(), heavyBlocks.end()), heavyBlocks.end());
}

TEST(SpectrumKernels, TheCpusChoiceIsTheWidestItSupportsAndCanBeForced)
{
    SpectrumKernels::chooseFromCpu();
    EXPECT_EQ(SpectrumKernels::activeKind(),
              SpectrumKernels::cpuHasAvx2() ? SpectrumKernels::Kind::avx2 : SpectrumKernels::Kind::sse);
    {
        const ForcedKernel forced(SpectrumKernels::Kind::sse);
        EXPECT_EQ(SpectrumKernels::active(), &SpectrumKernels::multiplyAccumulateSse);
    }
    EXPECT_EQ(SpectrumKernels::activeKind(),
              SpectrumKernels::cpuHasAvx2() ? SpectrumKernels::Kind::avx2 : SpectrumKernels::Kind::sse);
}

// A stretch of samples at once gives what the same samples one at a time give, bit for bit,
// whatever the stretches' lengths and wherever loads fall between them: boundaries, long-partition
// events and loads all meet the same state either way.
TEST(NonUniformConvolver, StretchesOfAnyLengthEqualSampleBySample)
{
    constexpr int N = tailPartitions;
    auto bySample = std::make_unique<NonUniformConvolver<N>>();
    auto byStretch = std::make_unique<NonUniformConvolver<N>>();
    byStretch->setLane(1);
    bySample->setLane(1);
    const auto a = randomTaps(N, 91);
    const auto b = randomTaps(N, 92);
    const auto input = EngineTestSupport::noise(48000 * 6, 93);
    std::vector<float> expected(input.size()), actual(input.size());
    juce::Random random(94);
    int nextLoad = 0; // one partition of A, then of B, every 61 samples from sample 0 on
    size_t t = 0;
    while (t < input.size())
    {
        const int length = std::min<int>(random.nextInt({1, 1300}), (int)(input.size() - t));
        // Loads fall only between stretches; the stretch lengths carry them to odd sample phases.
        while ((int)t >= nextLoad * 61 && nextLoad < 2 * N)
        {
            const auto& taps = nextLoad < N ? a : b;
            const int k = nextLoad % N;
            bySample->loadPartition(k, taps.data() + (size_t)k * convolutionBlockSize);
            byStretch->loadPartition(k, taps.data() + (size_t)k * convolutionBlockSize);
            ++nextLoad;
        }
        for (int i = 0; i < length; ++i)
            expected[t + (size_t)i] = bySample->processSample(input[t + (size_t)i]);
        byStretch->process(input.data() + t, actual.data() + t, length);
        t += (size_t)length;
    }
    ASSERT_GT(EngineTestSupport::rms(expected, 48000, expected.size()), 1e-3);
    size_t firstDifference = 0;
    while (firstDifference < expected.size() && expected[firstDifference] == actual[firstDifference])
        ++firstDifference;
    EXPECT_EQ(firstDifference, expected.size()) << "first differing sample";
}

// Deferring the output moves the inverse transforms off the boundary and nothing else: the
// same samples, bit for bit, that many samples later (zeros before), whatever stretches the input
// comes in and while loads and rebuilds run.
TEST(NonUniformConvolver, DeferredOutputIsTheSameOutputLater)
{
    constexpr int N = tailPartitions;
    const auto a = randomTaps(N, 95);
    const auto b = randomTaps(N, 96);
    const auto input = EngineTestSupport::noise(48000 * 3, 97);
    for (const int deferral : {1, 63, 320, 511})
    {
        auto plain = std::make_unique<NonUniformConvolver<N>>();
        auto deferred = std::make_unique<NonUniformConvolver<N>>();
        deferred->deferOutput(deferral);
        deferred->reset();
        EXPECT_EQ(deferred->outputDelay(), 511 + deferral);
        std::vector<float> expected(input.size()), actual(input.size());
        juce::Random random(98);
        int nextLoad = 0; // one partition of A, then of B, every 53 samples from sample 0 on
        size_t t = 0;
        while (t < input.size())
        {
            const int length = std::min<int>(random.nextInt({1, 700}), (int)(input.size() - t));
            while ((int)t >= nextLoad * 53 && nextLoad < 2 * N)
            {
                const auto& taps = nextLoad < N ? a : b;
                const int k = nextLoad % N;
                plain->loadPartition(k, taps.data() + (size_t)k * convolutionBlockSize);
                deferred->loadPartition(k, taps.data() + (size_t)k * convolutionBlockSize);
                ++nextLoad;
            }
            for (int i = 0; i < length; ++i)
                expected[t + (size_t)i] = plain->processSample(input[t + (size_t)i]);
            deferred->process(input.data() + t, actual.data() + t, length);
            t += (size_t)length;
        }
        ASSERT_GT(EngineTestSupport::rms(expected, 0, expected.size()), 1e-3);
        size_t firstDifference = 0;
        while (firstDifference < input.size() &&
               actual[firstDifference] ==
                   (firstDifference < (size_t)deferral ? 0.0f : expected[firstDifference - (size_t)deferral]))
            ++firstDifference;
        EXPECT_EQ(firstDifference, input.size()) << "first differing sample, deferral " << deferral;
    }
}

namespace
{
// IR A loaded whole at the start (settled by sample 60,000), then a switch to IR B that announces its loads
// (expectPartition) before they come: at `announceAt`, partition k of B is expected at plannedStart +
// plannedSpacing (k - first); the loads then come from `reloadAt` on, one every `loadSpacing` samples, from
// IR B or (an announced switch that is replaced) from IR C.
struct AnnouncedSwitch
{
    const char* what;
    int announceAt, plannedStart, plannedSpacing;
    int reloadAt, loadSpacing;
    bool loadsAnotherIr;
    int first = 32;
};

struct CorrectionCount
{
    double meanExtra = 0.0; // 512-tap products per block beyond a settled convolver's
    int finalProducts = 0;
};

// Runs the switch through the shipped convolver and the uniform one, expects the same output,
// and returns how many corrections ran.
template <int N> CorrectionCount runAnnouncedSwitch(const AnnouncedSwitch& s, bool announce, int length)
{
    auto uniform = std::make_unique<PartitionedConvolver<N>>();
    auto fast = std::make_unique<NonUniformConvolver<N>>();
    const auto a = randomTaps(N, 101);
    const auto b = randomTaps(N, 102);
    const auto c = randomTaps(N, 103);
    const auto input = EngineTestSupport::noise(length, 104);
    auto partition = [](const std::vector<float>& taps, int k)
    { return taps.data() + (size_t)k * convolutionBlockSize; };
    for (int k = 0; k < N; ++k)
    {
        uniform->loadPartition(k, partition(a, k));
        fast->loadPartition(k, partition(a, k));
    }
    constexpr int settled = NonUniformConvolver<N>::shortPartitions - 1;
    ErrorMeter meter;
    int64_t extra = 0, blocks = 0;
    for (int t = 0; t < length; ++t)
    {
        if (announce && t == s.announceAt)
            for (int k = s.first; k < N; ++k)
                fast->expectPartition(k, partition(b, k),
                                      s.plannedStart + (int64_t)s.plannedSpacing * (k - s.first) - t);
        const int sinceReload = t - s.reloadAt;
        if (sinceReload >= 0 && sinceReload % s.loadSpacing == 0 && s.first + sinceReload / s.loadSpacing < N)
        {
            const int k = s.first + sinceReload / s.loadSpacing;
            const auto& taps = s.loadsAnotherIr ? c : b;
            uniform->loadPartition(k, partition(taps, k));
            fast->loadPartition(k, partition(taps, k));
        }
        meter.add(uniform->processSample(input[(size_t)t]), fast->processSample(input[(size_t)t]));
        if (t % convolutionBlockSize == convolutionBlockSize - 1 && t >= s.reloadAt - 8192)
        {
            extra += fast->activeProducts() - settled;
            ++blocks;
        }
    }
    meter.expectWithinRounding(std::string(s.what) + (announce ? ", announced" : ", not announced"));
    return {(double)extra / (double)blocks, fast->activeProducts()};
}
} // namespace

// Announced loads change which reference the long partitions hold while a switch runs, never the
// output: whether the loads come as announced, late, early, or are those of another IR (a switch
// replaced by the next), the output is the uniform convolver's and the corrections are gone
// afterwards. When they come as announced, far fewer corrections run (the switcher's dense and
// sparse paces).
TEST(NonUniformConvolver, AnnouncedLoadsChangeOnlyHowManyCorrectionsRun)
{
    constexpr int N = tailPartitions;
    constexpr int settled = NonUniformConvolver<N>::shortPartitions - 1;
    const AnnouncedSwitch switches[] = {
        {"dense, as announced", 60000, 80000, 86, 80000, 86, false},
        {"sparse, as announced", 60000, 80000, 690, 80000, 690, false},
        {"dense, 20,000 samples late", 60000, 80000, 86, 100000, 86, false},
        {"dense, announced after the loads began", 81000, 80000, 86, 80000, 86, false},
        {"dense, twice as fast as announced", 60000, 80000, 172, 80000, 86, false},
        {"dense, another IR's loads instead", 60000, 80000, 86, 80000, 86, true},
    };
    for (const auto& s : switches)
    {
        SCOPED_TRACE(s.what);
        const int lastLoad = s.reloadAt + s.loadSpacing * (N - s.first);
        const int length = lastLoad + 4 * 8192 + 20000;
        const auto announced = runAnnouncedSwitch<N>(s, true, length);
        EXPECT_EQ(announced.finalProducts, settled) << "the corrections are gone once the loads are over";
        if (&s - switches < 2)
        {
            const auto plain = runAnnouncedSwitch<N>(s, false, length);
            EXPECT_LE(announced.meanExtra, 0.5 * plain.meanExtra)
                << "corrections per block, announced " << announced.meanExtra << ", not " << plain.meanExtra;
        }
    }
    // A long partition cut short to one sub-partition, announced.
    runAnnouncedSwitch<49>(switches[0], true, 160000);
}

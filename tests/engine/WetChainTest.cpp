#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "InputStage.h"
#include "ModulationStage.h"
#include "PreDelayStage.h"
#include "SmoothedParameter.h"
#include "ToneFilters.h"
#include "WetChainKernels.h"

#include <cmath>
#include <memory>

namespace
{
// The design's figures are printed with six or seven significant digits; half a unit in the
// last printed digit is the most they can be held to.
constexpr float printedFigureTolerance = 1e-6f;
// Level measurements from an RMS over whole periods: 0.01 dB is far below any filter mistake
// (a cut-off off by 1 % already moves the level at 1 kHz by 0.04 dB) and far above rounding.
constexpr double levelToleranceDb = 0.01;
// Width identities hold up to one or two float roundings of values of order 1.
constexpr float roundingTolerance = 1e-6f;

// The input stage's kernels with the harmonic shaper cut down to its fundamental and a drive so
// small that the tanh is the identity (the approximation returns its argument below 0.0004): what
// comes out is the summed, gained and widened pair, times the drive's factor, which is divided out.
StereoSample sumGainAndWidthThroughTheKernels(StereoSample head, StereoSample tail, float gain, float width)
{
    constexpr float drive = 0.01f;
    constexpr int n = WetChainKernels::lanes;
    WetChainKernels::InputStageCoefficients fundamentalOnly{};
    fundamentalOnly.amplitude[0] = 1.0f;
    alignas(32) float headLeft[n], headRight[n], left[n], right[n], gains[n], widths[n], drives[n];
    for (int i = 0; i < n; ++i)
    {
        headLeft[i] = head.left;
        headRight[i] = head.right;
        left[i] = tail.left;
        right[i] = tail.right;
        gains[i] = gain;
        widths[i] = width;
        drives[i] = drive;
    }
    WetChainKernels::saturateAndShape(headLeft, headRight, left, right, gains, widths, drives,
                                      fundamentalOnly, n);
    const float driveFactor = 0.5f * WetChainKernels::driveScale * drive;
    return {left[0] / driveFactor, right[0] / driveFactor};
}

InputStage preparedInputStage(double rate)
{
    InputStage stage;
    stage.prepare({rate, InputStage::maximumBlock});
    return stage;
}
} // namespace

TEST(HarmonicShaper, TableHoldsTheMeasuredHarmonicLevels)
{
    HarmonicShaper shaper;
    shaper.fillTable();
    const std::pair<int, float> entries[] = {{0, 1.0f},          {1, 0.044157043f},    {2, 0.036307804f},
                                             {4, 0.0022646443f}, {13, 5.0699073e-06f}, {22, 3.1622776e-07f},
                                             {24, 1e-06f}};
    for (const auto& [j, value] : entries)
        EXPECT_FLOAT_EQ(shaper.amplitude[j], value) << "harmonic " << j + 1;
}

TEST(HarmonicShaper, FullScaleAndSilenceGiveTheDesignedAsymmetry)
{
    HarmonicShaper shaper;
    shaper.fillTable();
    shaper.setWeights(InputStage::evenHarmonicWeight, InputStage::oddHarmonicWeight);
    EXPECT_NEAR(shaper.process(1.0f), 1.394831f, printedFigureTolerance);
    EXPECT_NEAR(shaper.process(-1.0f), -0.683340f, printedFigureTolerance);
    EXPECT_NEAR(shaper.process(0.0f), -0.182208f, printedFigureTolerance);
    EXPECT_EQ(shaper.process(0.0f), shaper.process(-0.0f));
}

TEST(HarmonicShaper, WithoutWeightsOnlyTheFundamentalRemains)
{
    HarmonicShaper shaper;
    shaper.fillTable();
    for (const float y : {-0.9f, -0.3f, 0.0f, 0.5f, 0.99f})
        EXPECT_EQ(shaper.process(y), y);
}

// The kernels' series is the shaper's, at its own weights (the odd ones 1, which the kernels
// take a shorter way) and at others, over the tanh's whole range of outputs: within a few float
// roundings of the shaper's own value for the same tanh.
TEST(HarmonicShaper, KernelsShapeAsTheShaperDoesAtEveryWeighting)
{
    HarmonicShaper shaper;
    shaper.fillTable();
    const std::pair<double, double> weightings[] = {
        {InputStage::evenHarmonicWeight, InputStage::oddHarmonicWeight}, {6.0, 0.5}, {0.0, 3.0}, {1.0, 1.0}};
    constexpr int n = 4 * WetChainKernels::lanes;
    constexpr float drive = 20.0f;
    // Unity gain through the wet scale and trim, width 1 and no head: the tanh takes the tail
    // itself times the drive's factor.
    const float gain = 1.0f / (WetChainKernels::wetScale * WetChainKernels::wetTrim);
    for (const auto& [even, odd] : weightings)
    {
        shaper.setWeights(even, odd);
        alignas(32) float headLeft[n] = {}, headRight[n] = {}, left[n], right[n], gains[n], widths[n],
                          drives[n];
        alignas(32) float tails[n];
        for (int i = 0; i < n; ++i)
        {
            tails[i] = -1.0f + 2.0f * (float)i / (float)(n - 1);
            left[i] = right[i] = tails[i];
            gains[i] = gain;
            widths[i] = 1.0f;
            drives[i] = drive;
        }
        WetChainKernels::saturateAndShape(headLeft, headRight, left, right, gains, widths, drives,
                                          shaper.coefficients(), n);
        for (int i = 0; i < n; ++i)
        {
            const float x = (tails[i] * WetChainKernels::wetScale * WetChainKernels::wetTrim * gain) * 0.5f *
                            WetChainKernels::driveScale * drive;
            const float expected = shaper.process(WetChainKernels::tanhApproximation(x));
            EXPECT_NEAR(left[i], expected, 1e-5f * (1.0f + std::abs(expected)))
                << even << " " << odd << " " << i;
            EXPECT_EQ(left[i], right[i]) << even << " " << odd << " " << i;
        }
    }
}

TEST(InputStage, MakeUpGainFallsWithDriveToItsFloor)
{
    const std::pair<float, float> cases[] = {
        {1.0f, 6.993007f}, {5.0f, 1.402553f}, {10.0f, 0.701524f}, {50.0f, 0.2f}};
    for (const auto& [drive, gain] : cases)
        EXPECT_NEAR(InputStage::makeUpGain(drive), gain, printedFigureTolerance) << drive;
    EXPECT_GT(InputStage::makeUpGain(35.0f), 0.2f);
    EXPECT_EQ(InputStage::makeUpGain(35.2f), 0.2f);
}

// The kernels' sum, gain and width, divided by the scale the sum is taken down by.
StereoSample unscaledThroughTheKernels(StereoSample head, StereoSample tail, float gain, float width)
{
    const auto out = sumGainAndWidthThroughTheKernels(head, tail, gain, width);
    constexpr float wetScaleTimesTrim = 0.06309573f * 0.71f;
    return {out.left / wetScaleTimesTrim, out.right / wetScaleTimesTrim};
}

TEST(InputStage, WidthZeroOneAndTwo)
{
    const StereoSample silence{};
    const StereoSample in{0.3f, -0.1f};
    const auto unchanged = unscaledThroughTheKernels(silence, in, 1.0f, 1.0f);
    EXPECT_NEAR(unchanged.left, in.left, roundingTolerance);
    EXPECT_NEAR(unchanged.right, in.right, roundingTolerance);

    const auto mono = unscaledThroughTheKernels(silence, in, 1.0f, 0.0f);
    EXPECT_EQ(mono.left, mono.right);
    EXPECT_NEAR(mono.left, 0.1f, roundingTolerance);

    const auto wide = unscaledThroughTheKernels(silence, in, 1.0f, 2.0f);
    EXPECT_NEAR(wide.left - wide.right, 2.0f * (in.left - in.right), roundingTolerance);
    EXPECT_NEAR(wide.left + wide.right, in.left + in.right, roundingTolerance);
}

TEST(InputStage, InputGainScalesTheSaturationInput)
{
    const StereoSample head{0.2f, -0.4f};
    const StereoSample tail{0.1f, 0.05f};
    const auto reference = sumGainAndWidthThroughTheKernels(head, tail, 1.0f, 1.0f);
    EXPECT_NEAR(reference.left / (0.3f * 0.06309573f * 0.71f), 1.0f, roundingTolerance);
    for (const auto& [decibels, factor] : {std::pair<float, float>{-18.0f, 0.125893f}, {18.0f, 7.943282f}})
    {
        const auto scaled =
            sumGainAndWidthThroughTheKernels(head, tail, std::pow(10.0f, decibels * 0.05f), 1.0f);
        EXPECT_NEAR(scaled.left / reference.left, factor, printedFigureTolerance * 8.0f) << decibels;
        EXPECT_NEAR(scaled.right / reference.right, factor, printedFigureTolerance * 8.0f) << decibels;
    }
}

// The DC blocker starts where silence would have settled it, so silence after preparing stays
// silent rather than thumping.
TEST(InputStage, SilenceRightAfterPreparingStaysSilent)
{
    // The preset states are printed to six digits; times the make-up gain of 7 that leaves a few
    // millionths.
    constexpr float settledSilenceTolerance = 1e-5f;
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        auto stage = preparedInputStage(rate);
        stage.setParameters(0.0f, 1.0f, 1.0f);
        float worst = 0.0f;
        for (int block = 0; block < 20000 / InputStage::maximumBlock; ++block)
        {
            float head[InputStage::maximumBlock] = {}, left[InputStage::maximumBlock] = {},
                  right[InputStage::maximumBlock] = {};
            stage.process(head, head, left, right, InputStage::maximumBlock);
            for (int i = 0; i < InputStage::maximumBlock; ++i)
                worst = std::max({worst, std::abs(left[i]), std::abs(right[i])});
        }
        EXPECT_LT(worst, settledSilenceTolerance) << rate;
    }
}

TEST(InputStage, DcBlockerSitsAtTwentyPointSixHertz)
{
    auto stage = preparedInputStage(48000.0);
    EXPECT_EQ(stage.dcBlockingFilter().cutoff, 20.6f);
    EXPECT_FLOAT_EQ(stage.dcBlockingFilter().g, (float)std::tan(3.141592653589793 * (double)20.6f / 48000.0));
    stage.reset();
    EXPECT_EQ(stage.dcBlockingFilter().s1[0], 0.0f);
    EXPECT_EQ(stage.dcBlockingFilter().s2[1], 0.0f);
}

class ToneFiltersLevel : public ::testing::TestWithParam<double>
{
};

TEST_P(ToneFiltersLevel, LowpassIsThreeDecibelsDownAtItsCutoff)
{
    const double rate = GetParam();
    ToneFilters filters;
    filters.prepare({rate, InputStage::maximumBlock});
    filters.setParameters(1000.0f, 20.0f);

    const int settle = (int)rate;
    const int measure = (int)rate; // one second: whole periods of 1 kHz at every rate here
    std::vector<float> left((size_t)(settle + measure));
    for (size_t n = 0; n < left.size(); ++n)
        left[n] = (float)std::sin(2.0 * 3.141592653589793 * 1000.0 * (double)n / rate);
    const std::vector<float> in(left.begin() + settle, left.end());
    auto right = left;
    filters.process(left.data(), right.data(), (int)left.size());
    const std::vector<float> out(left.begin() + settle, left.end());
    const double gainDb = EngineTestSupport::decibels(EngineTestSupport::rms(out, 0, out.size()) /
                                                      EngineTestSupport::rms(in, 0, in.size()));
    EXPECT_NEAR(gainDb, -3.0103, levelToleranceDb);
}

INSTANTIATE_TEST_SUITE_P(HostRates, ToneFiltersLevel, ::testing::Values(44100.0, 48000.0, 88200.0, 96000.0));

TEST(ToneFilters, ResetEmptiesBothFilters)
{
    ToneFilters filters;
    filters.prepare({48000.0, InputStage::maximumBlock});
    filters.setParameters(2000.0f, 200.0f);
    float left = 0.5f, right = 0.5f;
    filters.process(&left, &right, 1);
    EXPECT_NE(filters.lowpassFilter.s1[0], 0.0f);
    EXPECT_NE(filters.highpassFilter.s1[1], 0.0f);
    filters.reset();
    EXPECT_EQ(filters.lowpassFilter.s1[0], 0.0f);
    EXPECT_EQ(filters.highpassFilter.s1[1], 0.0f);
}

namespace
{
std::unique_ptr<ModulationStage> preparedModulationStage(double rate)
{
    auto stage = std::make_unique<ModulationStage>();
    stage->prepare({rate, InputStage::maximumBlock});
    return stage;
}

// Runs blocks of 512 as the audio callback does (in the stage's pieces of 64) and returns the
// range of delays used after the skipped blocks.
std::pair<float, float> delayRange(ModulationStage& stage, bool modulate, int blocks, int skipBlocks = 0)
{
    float lowest = 1e9f, highest = -1e9f;
    for (int block = 0; block < blocks; ++block)
    {
        stage.setParameters(modulate);
        for (int n = 0; n < 512; ++n)
        {
            float left = 0.0f, right = 0.0f;
            stage.process(&left, &right, 1);
            if (block >= skipBlocks)
            {
                lowest = std::min(lowest, stage.lastDelaySamples());
                highest = std::max(highest, stage.lastDelaySamples());
            }
        }
    }
    return {lowest, highest};
}
} // namespace

TEST(ModulationStage, OffKeepsTheCentreDelayExactly)
{
    // The centre is the single-precision product rate x 20.45, which at 44.1 kHz rounds to
    // 901,845.0625 before the scaling to milliseconds: 1.2e-4 above the printed 901.845.
    constexpr float centreTolerance = 2e-4f;
    for (const auto& [rate, centre] : {std::pair<double, float>{48000.0, 981.6f}, {44100.0, 901.845f}})
    {
        auto stage = preparedModulationStage(rate);
        const auto [lowest, highest] = delayRange(*stage, false, 20);
        EXPECT_EQ(lowest, stage->centreDelaySamples());
        EXPECT_EQ(highest, stage->centreDelaySamples());
        EXPECT_NEAR(stage->centreDelaySamples(), centre, centreTolerance) << rate;
        EXPECT_EQ(stage->oscillator().phase, 0.0f);
    }
}

TEST(ModulationStage, OnSwingsAroundTheCentreOncePerCycle)
{
    auto stage = preparedModulationStage(48000.0);
    // A cycle is 75,590.6 samples; skip the depth's glide (10 blocks), then watch two cycles.
    const auto [lowest, highest] = delayRange(*stage, true, 10 + 2 * 148, 10);
    // Sampling the sine misses its peak by far less than this; the float delay itself resolves 6e-5.
    constexpr float peakTolerance = 1e-3f;
    EXPECT_NEAR(highest, 981.6f + 19.632f, peakTolerance);
    EXPECT_NEAR(lowest, 981.6f - 19.632f, peakTolerance);
    // A smoother stops where 1 % of the remaining distance is below half a float step of its
    // value: for 19.6 that leaves up to 9.5e-5 of the distance.
    constexpr float smootherSettlingGap = 1e-4f;
    EXPECT_NEAR(stage->oscillator().depth.current, 19.632f, smootherSettlingGap);
}

TEST(ModulationStage, CycleLastsOneOverTheRate)
{
    auto stage = preparedModulationStage(48000.0);
    stage->setParameters(true);
    auto& lfo = stage->oscillator();
    // Count upward zero crossings of the phase wrap over ten cycles, a sample at a time.
    int wraps = 0, firstWrap = -1, lastWrap = -1;
    alignas(32) float swings[ModulationLfo::maximumFill];
    for (int n = 0; n < 10 * 75591 + 100; ++n)
    {
        const float before = lfo.phase;
        lfo.fill(swings, 1);
        if (lfo.phase < before)
        {
            if (firstWrap < 0)
                firstWrap = n;
            lastWrap = n;
            ++wraps;
        }
    }
    ASSERT_GE(wraps, 10);
    // A float phase accumulates its increment with a small bias; 0.1 % of the period is plenty.
    EXPECT_NEAR((double)(lastWrap - firstWrap) / (wraps - 1), 75590.6, 75.6);
}

// The sine is a folded series rather than the library's: it must agree with it to far below what
// a float delay resolves, over the whole cycle and at its ends.
TEST(ModulationStage, SineOfThePhaseMatchesTheLibrarySine)
{
    double worst = 0.0;
    for (int i = -50000; i <= 50000; ++i)
    {
        const float phase = (float)i / 100000.0f;
        worst = std::max(
            worst, std::abs(ModulationLfo::sineOfPhase(phase) - std::sin((double)phase * 6.28318530718)));
    }
    EXPECT_LT(worst, 1e-13);
}

TEST(ModulationStage, FrozenPhaseIsKeptWhenSwitchedOffAndOn)
{
    auto stage = preparedModulationStage(48000.0);
    delayRange(*stage, true, 30);
    const float phase = stage->oscillator().phase;
    delayRange(*stage, false, 30);
    EXPECT_EQ(stage->oscillator().phase, phase);
    delayRange(*stage, true, 1);
    EXPECT_NE(stage->oscillator().phase, phase);
}

TEST(PreDelayStage, GlidesToANewTimeWithTheSmoother)
{
    PreDelayStage stage;
    stage.prepare({48000.0, InputStage::maximumBlock});
    stage.setParameters(500.0f);
    int reached63 = -1, reached99 = -1;
    for (int n = 1; n <= 1000; ++n)
    {
        float left = 0.0f, right = 0.0f;
        stage.process(&left, &right, 1);
        const float d = stage.currentDelaySamples();
        if (reached63 < 0 && d >= 0.63f * 24000.0f)
            reached63 = n;
        if (reached99 < 0 && d >= 0.99f * 24000.0f)
            reached99 = n;
    }
    EXPECT_NEAR(reached63, 100, 2);
    EXPECT_NEAR(reached99, 460, 3);
}

// Run in uneven pieces, as the chain cuts host blocks, the settled delay holds.
TEST(PreDelayStage, DelaysTheWetPairBySettledTime)
{
    const auto input = EngineTestSupport::noise(2000, 21);
    auto run = [&](float milliseconds)
    {
        PreDelayStage stage;
        stage.prepare({48000.0, InputStage::maximumBlock});
        stage.setParameters(milliseconds);
        for (int n = 0; n < 2000; ++n) // settle the glide on silence
        {
            float left = 0.0f, right = 0.0f;
            stage.process(&left, &right, 1);
        }
        std::vector<float> left(input), right(input.size());
        for (size_t n = 0; n < input.size(); ++n)
            right[n] = -input[n];
        for (size_t start = 0, piece = 1; start < input.size(); start += piece, piece = piece % 64 + 7)
        {
            const int n = (int)std::min(piece, input.size() - start);
            stage.process(left.data() + start, right.data() + start, n);
        }
        return std::make_pair(left, right);
    };
    const auto [atZeroLeft, atZeroRight] = run(0.0f);
    for (size_t n = 0; n < input.size(); ++n)
    {
        ASSERT_EQ(atZeroLeft[n], input[n]) << "pre-delay 0 passes the same sample";
        ASSERT_EQ(atZeroRight[n], -input[n]);
    }
    // The glide toward 480 samples stops within 1.5e-3 of it (where 1 % of the gap is below half a
    // float step); a read that far from a whole sample moves a sample by at most that times the
    // largest step between neighbours (2 here), far below any wrong delay.
    const auto [delayed, unused] = run(10.0f);
    for (size_t n = 0; n < input.size(); ++n)
        ASSERT_NEAR(delayed[n], n >= 480 ? input[n - 480] : 0.0f, 4e-3f) << n;
}

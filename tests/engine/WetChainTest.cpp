#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/InputStage.h"
#include "engine/ModulationStage.h"
#include "engine/PreDelayStage.h"
#include "engine/SmoothedParameter.h"
#include "engine/ToneFilters.h"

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

InputStage preparedInputStage(double rate)
{
    InputStage stage;
    stage.prepare(rate);
    stage.presetSettledStates();
    stage.setBlockWeights();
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

TEST(InputStage, MakeUpGainFallsWithDriveToItsFloor)
{
    const std::pair<float, float> cases[] = {
        {1.0f, 6.993007f}, {5.0f, 1.402553f}, {10.0f, 0.701524f}, {50.0f, 0.2f}};
    for (const auto& [drive, gain] : cases)
        EXPECT_NEAR(InputStage::makeUpGain(drive), gain, printedFigureTolerance) << drive;
    EXPECT_GT(InputStage::makeUpGain(35.0f), 0.2f);
    EXPECT_EQ(InputStage::makeUpGain(35.2f), 0.2f);
}

TEST(InputStage, WidthZeroOneAndTwo)
{
    const StereoSample in{0.3f, -0.1f};
    const auto unchanged = InputStage::applyWidth(in, 1.0f);
    EXPECT_NEAR(unchanged.left, in.left, roundingTolerance);
    EXPECT_NEAR(unchanged.right, in.right, roundingTolerance);

    const auto mono = InputStage::applyWidth(in, 0.0f);
    EXPECT_EQ(mono.left, mono.right);
    EXPECT_NEAR(mono.left, 0.1f, roundingTolerance);

    const auto wide = InputStage::applyWidth(in, 2.0f);
    EXPECT_NEAR(wide.left - wide.right, 2.0f * (in.left - in.right), roundingTolerance);
    EXPECT_NEAR(wide.left + wide.right, in.left + in.right, roundingTolerance);
}

TEST(InputStage, InputGainScalesTheSaturationInput)
{
    const StereoSample head{0.2f, -0.4f};
    const StereoSample tail{0.1f, 0.05f};
    const auto reference = InputStage::scaledSum(head, tail, 1.0f);
    EXPECT_FLOAT_EQ(reference.left, 0.3f * 0.06309573f * 0.71f);
    for (const auto& [decibels, factor] : {std::pair<float, float>{-18.0f, 0.125893f}, {18.0f, 7.943282f}})
    {
        const auto scaled = InputStage::scaledSum(head, tail, std::pow(10.0f, decibels * 0.05f));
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
        SmoothedParameter drive{0.323375f, 1.0f};
        float worst = 0.0f;
        for (int n = 0; n < 20000; ++n)
        {
            const auto out = stage.process({}, {}, {1.0f, 1.0f, drive.next()});
            worst = std::max({worst, std::abs(out.left), std::abs(out.right)});
        }
        EXPECT_LT(worst, settledSilenceTolerance) << rate;
    }
}

TEST(InputStage, DcBlockerSitsAtTwentyPointSixHertz)
{
    auto stage = preparedInputStage(48000.0);
    EXPECT_EQ(stage.dcBlocker.cutoff, 20.6f);
    EXPECT_FLOAT_EQ(stage.dcBlocker.g, (float)std::tan(3.141592653589793 * (double)20.6f / 48000.0));
    stage.reset();
    EXPECT_EQ(stage.dcBlocker.s1[0], 0.0f);
    EXPECT_EQ(stage.dcBlocker.s2[1], 0.0f);
}

class ToneFiltersLevel : public ::testing::TestWithParam<double>
{
};

TEST_P(ToneFiltersLevel, LowpassIsThreeDecibelsDownAtItsCutoff)
{
    const double rate = GetParam();
    ToneFilters filters;
    filters.setSampleRate(rate);
    filters.setCutoffs(1000.0f, 20.0f);

    const int settle = (int)rate;
    const int measure = (int)rate; // one second: whole periods of 1 kHz at every rate here
    std::vector<float> in, out;
    for (int n = 0; n < settle + measure; ++n)
    {
        const float x = (float)std::sin(2.0 * 3.141592653589793 * 1000.0 * n / rate);
        const auto y = filters.process({x, x});
        if (n >= settle)
        {
            in.push_back(x);
            out.push_back(y.left);
        }
    }
    const double gainDb = EngineTestSupport::decibels(EngineTestSupport::rms(out, 0, out.size()) /
                                                      EngineTestSupport::rms(in, 0, in.size()));
    EXPECT_NEAR(gainDb, -3.0103, levelToleranceDb);
}

INSTANTIATE_TEST_SUITE_P(HostRates, ToneFiltersLevel, ::testing::Values(44100.0, 48000.0, 88200.0, 96000.0));

TEST(ToneFilters, ResetEmptiesBothFilters)
{
    ToneFilters filters;
    filters.setSampleRate(48000.0);
    filters.setCutoffs(2000.0f, 200.0f);
    filters.process({0.5f, 0.5f});
    EXPECT_NE(filters.lowpassFilter.s1[0], 0.0f);
    EXPECT_NE(filters.highpassFilter.s1[1], 0.0f);
    filters.resetStates();
    EXPECT_EQ(filters.lowpassFilter.s1[0], 0.0f);
    EXPECT_EQ(filters.highpassFilter.s1[1], 0.0f);
}

namespace
{
std::unique_ptr<ModulationStage> preparedModulationStage(double rate)
{
    auto stage = std::make_unique<ModulationStage>();
    stage->modulationLfo.sampleRate = (float)rate;
    prepareOneSecondDelay(stage->modulationDelay, rate);
    return stage;
}

// Runs blocks of 512 as the audio callback does and returns the range of delays used after the
// skipped blocks.
std::pair<float, float> delayRange(ModulationStage& stage, bool modulate, double rate, int blocks,
                                   int skipBlocks = 0)
{
    float lowest = 1e9f, highest = -1e9f;
    for (int block = 0; block < blocks; ++block)
    {
        stage.setBlockValues(modulate, rate);
        for (int n = 0; n < 512; ++n)
        {
            stage.process({});
            if (block >= skipBlocks)
            {
                lowest = std::min(lowest, stage.modulatedDelaySamples);
                highest = std::max(highest, stage.modulatedDelaySamples);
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
        const auto [lowest, highest] = delayRange(*stage, false, rate, 20);
        EXPECT_EQ(lowest, stage->modulationBaseSamples);
        EXPECT_EQ(highest, stage->modulationBaseSamples);
        EXPECT_NEAR(stage->modulationBaseSamples, centre, centreTolerance) << rate;
        EXPECT_EQ(stage->modulationLfo.phase, 0.0f);
    }
}

TEST(ModulationStage, OnSwingsAroundTheCentreOncePerCycle)
{
    auto stage = preparedModulationStage(48000.0);
    // A cycle is 75,590.6 samples; skip the depth's glide (10 blocks), then watch two cycles.
    const auto [lowest, highest] = delayRange(*stage, true, 48000.0, 10 + 2 * 148, 10);
    // Sampling the sine misses its peak by far less than this; the float delay itself resolves 6e-5.
    constexpr float peakTolerance = 1e-3f;
    EXPECT_NEAR(highest, 981.6f + 19.632f, peakTolerance);
    EXPECT_NEAR(lowest, 981.6f - 19.632f, peakTolerance);
    // A smoother stops where 1 % of the remaining distance is below half a float step of its
    // value: for 19.6 that leaves up to 9.5e-5 of the distance.
    constexpr float smootherSettlingGap = 1e-4f;
    EXPECT_NEAR(stage->modulationLfo.depth.current, 19.632f, smootherSettlingGap);
}

TEST(ModulationStage, CycleLastsOneOverTheRate)
{
    auto stage = preparedModulationStage(48000.0);
    stage->setBlockValues(true, 48000.0);
    // Count upward zero crossings of the phase wrap over ten cycles.
    int wraps = 0, firstWrap = -1, lastWrap = -1;
    for (int n = 0; n < 10 * 75591 + 100; ++n)
    {
        const float before = stage->modulationLfo.phase;
        stage->modulationLfo.step();
        if (stage->modulationLfo.phase < before)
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

TEST(ModulationStage, FrozenPhaseIsKeptWhenSwitchedOffAndOn)
{
    auto stage = preparedModulationStage(48000.0);
    delayRange(*stage, true, 48000.0, 30);
    const float phase = stage->modulationLfo.phase;
    delayRange(*stage, false, 48000.0, 30);
    EXPECT_EQ(stage->modulationLfo.phase, phase);
    delayRange(*stage, true, 48000.0, 1);
    EXPECT_NE(stage->modulationLfo.phase, phase);
}

TEST(PreDelayStage, GlidesToANewTimeWithTheSmoother)
{
    SmoothedParameter preDelaySmoothed;
    preDelaySmoothed.target = (float)(48000.0 * 0.001 * 500.0);
    EXPECT_EQ(preDelaySmoothed.target, 24000.0f);
    int reached63 = -1, reached99 = -1;
    for (int n = 1; n <= 1000; ++n)
    {
        const float d = preDelaySmoothed.next();
        if (reached63 < 0 && d >= 0.63f * 24000.0f)
            reached63 = n;
        if (reached99 < 0 && d >= 0.99f * 24000.0f)
            reached99 = n;
    }
    EXPECT_NEAR(reached63, 100, 2);
    EXPECT_NEAR(reached99, 460, 3);
}

TEST(PreDelayStage, DelaysTheWetPairBySettledTime)
{
    PreDelayStage stage;
    prepareOneSecondDelay(stage.preDelayLine, 48000.0);
    const auto input = EngineTestSupport::noise(2000, 21);
    for (size_t n = 0; n < input.size(); ++n)
    {
        const auto atZero = stage.process({input[n], -input[n]}, 0.0f);
        ASSERT_EQ(atZero.left, input[n]) << "pre-delay 0 passes the same sample";
        ASSERT_EQ(atZero.right, -input[n]);
    }
    PreDelayStage delayed;
    prepareOneSecondDelay(delayed.preDelayLine, 48000.0);
    for (size_t n = 0; n < input.size(); ++n)
    {
        const auto out = delayed.process({input[n], 0.0f}, 480.0f); // 10 ms
        ASSERT_EQ(out.left, n >= 480 ? input[n - 480] : 0.0f) << n;
    }
}

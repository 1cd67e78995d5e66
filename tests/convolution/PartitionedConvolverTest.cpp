/*
 * Holds a partitioned convolver to known answers: an impulse, a slow double-precision convolution,
 * a reset and a partition loaded late. Output runs 511 samples behind the input, so the result for
 * time t is read at t + 511. Input history and loaded taps are separate state, which the last two
 * tests exercise from either side.
 */
#include <gtest/gtest.h>

#include "convolution/FftRounding.h"
#include "convolution/PartitionedConvolver.h"
#include "engine/EngineTestSupport.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
constexpr int lag = 511;

// Direct time-domain convolution in double precision: the independent reference.
std::vector<double> directConvolution(const std::vector<float>& input, const std::vector<float>& ir)
{
    std::vector<double> out(input.size(), 0.0);
    for (size_t t = 0; t < input.size(); ++t)
        for (size_t k = 0; k < ir.size() && k <= t; ++k)
            out[t] += (double)input[t - k] * (double)ir[k];
    return out;
}

template <int N> void loadIr(PartitionedConvolver<N>& convolver, const std::vector<float>& ir)
{
    // ir must hold at least N * convolutionBlockSize taps: partition k is read from its offset
    // with no length passed along.
    for (int k = 0; k < N; ++k)
        convolver.loadPartition(k, ir.data() + (size_t)k * convolutionBlockSize);
}
} // namespace

TEST(PartitionedConvolver, UnitImpulseComesOut511SamplesLater)
{
    auto convolver = std::make_unique<PartitionedConvolver<4>>();
    std::vector<float> ir(4 * convolutionBlockSize, 0.0f);
    ir[0] = 1.0f;
    loadIr(*convolver, ir);

    // The impulse at 100 is due at 611. Running to 3000 passes the end of the taps, so a stray
    // echo from a later partition would fail too.
    for (int t = 0; t < 3000; ++t)
    {
        const float y = convolver->processSample(t == 100 ? 1.0f : 0.0f);
        const float expected = t == 100 + lag ? 1.0f : 0.0f;
        ASSERT_NEAR(y, expected, fftRoundingTolerance) << t;
    }
}

TEST(PartitionedConvolver, MatchesDirectConvolutionOfARandomIr)
{
    constexpr int N = 3;
    auto convolver = std::make_unique<PartitionedConvolver<N>>();
    // Taps of size 1/sqrt(length) keep the output of order 1 for unit-sized noise.
    const auto ir = EngineTestSupport::noise(N * convolutionBlockSize, 7,
                                             1.0f / std::sqrt((float)(N * convolutionBlockSize)));
    loadIr(*convolver, ir);
    const auto input = EngineTestSupport::noise(6000, 8);
    const auto expected = directConvolution(input, ir);

    float worst = 0.0f;
    for (size_t t = 0; t < input.size(); ++t)
    {
        const float y = convolver->processSample(input[t]);
        // The first 511 outputs have no input behind them and are held against zero; output 600 is
        // held against expected[89].
        const double reference = t >= (size_t)lag ? expected[t - lag] : 0.0;
        worst = std::max(worst, (float)std::abs(y - reference));
    }
    EXPECT_LT(worst, fftRoundingTolerance);
}

TEST(PartitionedConvolver, ResetEmptiesHistoryAndIr)
{
    auto convolver = std::make_unique<PartitionedConvolver<2>>();
    std::vector<float> ir(2 * convolutionBlockSize, 0.5f);
    loadIr(*convolver, ir);
    for (int t = 0; t < 2000; ++t)
        convolver->processSample(1.0f);
    convolver->reset();
    loadIr(*convolver, ir); // a new IR must not meet the old input
    // The ones filled the whole history, so leftovers meeting taps of 0.5 would show clearly; the
    // comparison with zero is exact.
    for (int t = 0; t < 2000; ++t)
        ASSERT_EQ(convolver->processSample(0.0f), 0.0f) << t;
}

TEST(PartitionedConvolver, ANewPartitionActsOnInputHeldBeforeTheLoad)
{
    auto convolver = std::make_unique<PartitionedConvolver<2>>();
    std::vector<float> taps(convolutionBlockSize, 0.0f);
    taps[0] = 1.0f;
    convolver->processSample(1.0f); // impulse at t = 0, before any IR
    for (int t = 1; t < 600; ++t)
        convolver->processSample(0.0f);
    // Partition 0 stays unloaded, so the impulse can come out through this tap alone, at 512 + 511
    // = 1023.
    convolver->loadPartition(1, taps.data()); // tap 512
    float atTap = 0.0f;
    for (int t = 600; t < 1100; ++t)
    {
        const float y = convolver->processSample(0.0f);
        if (t == 512 + lag)
            atTap = y;
    }
    EXPECT_NEAR(atTap, 1.0f, fftRoundingTolerance);
}

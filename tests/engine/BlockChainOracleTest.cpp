#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "PlateReverb.h"
#include "PluginProcessor.h"
#include "WetChainKernels.h"
#include "support/PerSampleReverb.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

// The block-wise chain against the per-sample chain it replaced: the same input and the same
// parameter blocks must give the same output to within a few millionths of its RMS, at every rate,
// whatever the parameters do between blocks and however the host cuts its blocks.

namespace
{
// The tanh approximation and the reordered arithmetic (reciprocals, fused multiply-adds) move
// single samples by a few units in the last place; the chain must stay within this of its RMS.
constexpr double oracleTolerance = 1e-5;

struct Block
{
    int length;
    PlateReverb::Parameters parameters;
};

using Schedule = std::vector<Block>;
using Automation = std::function<void(int block, std::mt19937& random, PlateReverb::Parameters&)>;

// Blocks of the given sizes (taken in turn) covering `length` samples, with the parameters each
// block starts with.
Schedule scheduleFor(int length, const std::vector<int>& sizes, const PlateReverb::Parameters& start,
                     const Automation& automate)
{
    Schedule schedule;
    std::mt19937 random(17);
    auto parameters = start;
    for (int position = 0, index = 0; position < length; ++index)
    {
        const int size = std::min(sizes[(size_t)index % sizes.size()], length - position);
        if (automate)
            automate(index, random, parameters);
        schedule.push_back({size, parameters});
        position += size;
    }
    return schedule;
}

template <typename Reverb>
std::vector<std::vector<float>> render(Reverb& reverb, const Schedule& schedule,
                                       const std::vector<std::vector<float>>& input)
{
    auto output = input;
    int position = 0;
    for (const auto& block : schedule)
    {
        reverb.setParameters(block.parameters);
        reverb.process(output[0].data() + position, output[1].data() + position, block.length);
        position += block.length;
    }
    return output;
}

struct Comparison
{
    double relativeDifference; // RMS of the difference over RMS of the reference, worst channel
    double referenceRms;
};

Comparison compare(const std::vector<std::vector<float>>& reference,
                   const std::vector<std::vector<float>>& tested)
{
    Comparison result{0.0, 1e9};
    for (size_t c = 0; c < reference.size(); ++c)
    {
        double difference = 0.0, energy = 0.0;
        for (size_t n = 0; n < reference[c].size(); ++n)
        {
            const double d = (double)tested[c][n] - (double)reference[c][n];
            difference += d * d;
            energy += (double)reference[c][n] * reference[c][n];
        }
        const double rms = std::sqrt(energy / (double)reference[c].size());
        result.referenceRms = std::min(result.referenceRms, rms);
        result.relativeDifference =
            std::max(result.relativeDifference, std::sqrt(difference / (double)reference[c].size()) / rms);
    }
    return result;
}

PlateReverb::Parameters busySettings()
{
    PlateReverb::Parameters p;
    p.drive = 50.0f;
    p.modulate = true;
    p.lowpass = 6000.0f;
    p.highpass = 150.0f;
    p.width = 1.5f;
    p.preDelay = 100.0f;
    p.mix = 0.6f;
    return p;
}

float uniform(std::mt19937& random, float low, float high)
{
    return std::uniform_real_distribution<float>(low, high)(random);
}

struct Pattern
{
    const char* name;
    PlateReverb::Parameters start;
    std::vector<int> blockSizes;
    Automation automate;
};

std::vector<Pattern> patterns()
{
    const PlateReverb::Parameters defaults;
    return {
        {"default settings, blocks of 512", defaults, {512}, nullptr},
        {"busy settings, odd block sizes", busySettings(), {1, 63, 64, 65, 500, 7, 1024}, nullptr},
        {"every control moves every block",
         defaults,
         {96, 200, 33},
         [](int, std::mt19937& r, PlateReverb::Parameters& p)
         {
             p.mix = uniform(r, 0.0f, 1.0f);
             p.drive = uniform(r, 1.0f, 50.0f);
             p.width = uniform(r, 0.0f, 2.0f);
             p.inputGain = uniform(r, -18.0f, 18.0f);
             p.outputGain = uniform(r, -18.0f, 18.0f);
             p.preDelay = uniform(r, 0.0f, 200.0f);
             p.lowpass = uniform(r, 200.0f, 20000.0f);
             p.highpass = uniform(r, 20.0f, 2000.0f);
             p.modulate = r() % 2 == 0;
         }},
        {"bypass, plate and time switched while loading",
         busySettings(),
         {256, 131},
         [](int block, std::mt19937& r, PlateReverb::Parameters& p)
         {
             if (block % 40 == 0)
                 p.bypass = p.bypass > 0.5f ? 0.0f : 1.0f;
             if (block % 150 == 75)
             {
                 p.plate = (float)(r() % 5);
                 p.time = (float)(r() % 7);
             }
         }},
        {"slow sweeps of mix and pre-delay",
         defaults,
         {128},
         [](int block, std::mt19937&, PlateReverb::Parameters& p)
         {
             p.mix = 0.5f + 0.5f * std::sin((float)block * 0.05f);
             p.preDelay = 50.0f + 50.0f * std::sin((float)block * 0.03f);
             p.drive = 10.0f + 9.0f * std::sin((float)block * 0.07f);
         }},
    };
}

class BlockChainOracle : public ::testing::TestWithParam<double>
{
};
} // namespace

TEST_P(BlockChainOracle, MatchesThePerSampleChainForEveryPattern)
{
    const double rate = GetParam();
    // Long enough to cover the first IR load (106,382 engine samples) and some settled sound after.
    const int length = (int)(rate * 2.6);
    const auto noise = EngineTestSupport::noise(length, 3);
    std::vector<std::vector<float>> input(2, std::vector<float>((size_t)length));
    for (int n = 0; n < length; ++n)
    {
        // Noise that stops for a while, so the tail and the settled silence are compared too.
        const bool quiet = (n / (int)(rate * 0.4)) % 3 == 2;
        input[0][(size_t)n] = quiet ? 0.0f : 0.5f * noise[(size_t)n];
        input[1][(size_t)n] = quiet ? 0.0f : -0.3f * noise[(size_t)(length - 1 - n)];
    }

    for (const auto& pattern : patterns())
    {
        const auto schedule = scheduleFor(length, pattern.blockSizes, pattern.start, pattern.automate);
        auto reference = std::make_unique<PerSampleReverb>();
        reference->prepare(rate, AudioPluginAudioProcessor::embeddedImpulseResponses());
        auto tested = std::make_unique<PlateReverb>();
        tested->prepare({rate, 4096}, AudioPluginAudioProcessor::embeddedImpulseResponses());

        const auto expected = render(*reference, schedule, input);
        const auto actual = render(*tested, schedule, input);
        const auto result = compare(expected, actual);
        EXPECT_GT(result.referenceRms, 0.01) << pattern.name << ": the reference carries sound";
        EXPECT_LE(result.relativeDifference, oracleTolerance) << pattern.name << " at " << rate;
        std::printf("%8.0f Hz, %s: RMS of the difference %.2e of the output's\n", rate, pattern.name,
                    result.relativeDifference);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRate, BlockChainOracle,
                         ::testing::Values(22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0));

// The saturation's tanh: within eight float steps (5e-7 relative) of the exact function everywhere, odd, and
// at exactly +-1 where the exact one rounds there.
TEST(WetChainKernels, TanhApproximationStaysWithinAFewUnitsInTheLastPlace)
{
    float worstUlps = 0.0f;
    for (int i = -400000; i <= 400000; ++i)
    {
        const float x = (float)i * 5e-5f; // -20 .. 20
        const float exact = std::tanh(x);
        const float approximate = WetChainKernels::tanhApproximation(x);
        const float ulp = std::nextafter(std::abs(exact), 2.0f) - std::abs(exact);
        worstUlps = std::max(worstUlps, std::abs(approximate - exact) / ulp);
        ASSERT_EQ(WetChainKernels::tanhApproximation(-x), -approximate) << x;
    }
    EXPECT_LE(worstUlps, 8.0f);
    EXPECT_EQ(WetChainKernels::tanhApproximation(20.0f), 1.0f);
    EXPECT_EQ(WetChainKernels::tanhApproximation(-1e30f), -1.0f);
}

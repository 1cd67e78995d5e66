/*
 * Pins the arithmetic of the dry/wet mix, the end points of the parameter smoother and the decibel
 * values of the level meter. The mix tests compute gains with gainsFor and apply them with
 * mixChannel, using smoothed values where the exact resting point matters. The meter tests convert
 * single peaks first, then publish whole buffers into a pair of atomics and read those back.
 */
#include <gtest/gtest.h>

#include "DryWetMix.h"
#include "LevelMeter.h"
#include "SmoothedParameter.h"

#include <atomic>
#include <cmath>

namespace
{
// The design prints the dry gains with six significant digits.
constexpr float printedGainTolerance = 1e-6f;
// Decibel figures are printed to four decimals.
constexpr float printedDecibelTolerance = 1e-4f;

// A dry input of 1 and a wet input of 0 make the mixed sample equal to the dry gain itself;
// wetGain swaps the two inputs.
float dryGain(float mix)
{
    const auto gains = DryWetMix::gainsFor(mix, 5.0f, 1.0f, 1.0f);
    return DryWetMix::mixChannel(gains, 1.0f, 0.0f);
}

float wetGain(float mix)
{
    const auto gains = DryWetMix::gainsFor(mix, 5.0f, 1.0f, 1.0f);
    return DryWetMix::mixChannel(gains, 0.0f, 1.0f);
}

// The smoother is taken by value, so the caller's copy does not advance and each call counts its
// steps from the same starting state.
float settle(SmoothedParameter smoother, int steps)
{
    for (int n = 0; n < steps; ++n)
        smoother.next();
    return smoother.current;
}
} // namespace

TEST(DryWetMix, DryCurveAndLinearWetFollowTheTable)
{
    const std::pair<float, float> table[] = {{0.0f, 1.0f},      {0.1f, 0.995599f}, {0.3f, 0.976381f},
                                             {0.5f, 0.924142f}, {0.8f, 0.636409f}, {0.9f, 0.396139f},
                                             {1.0f, 0.0f}};
    for (const auto& [mix, dry] : table)
    {
        EXPECT_NEAR(dryGain(mix), dry, printedGainTolerance) << mix;
        EXPECT_EQ(wetGain(mix), mix) << mix;
    }
}

TEST(DryWetMix, MixOfOneSettlesJustBelowOne)
{
    SmoothedParameter mix;
    mix.target = 1.0f;
    // The smoother comes to rest about 2.98e-6 short of its target, so code must not wait for it
    // to equal 1.
    EXPECT_LT(settle(mix, 1200), 0.99999702f);
    EXPECT_EQ(settle(mix, 1300), 0.99999702f);
    EXPECT_EQ(settle(mix, 100000), 0.99999702f) << "and stays there";
    // About -96.5 dB of dry signal remains.
    EXPECT_NEAR(20.0f * std::log10(dryGain(0.99999702f)), -96.5f, 0.1f);
}

TEST(DryWetMix, BypassSettlesOnTheDryPath)
{
    SmoothedParameter active{1.0f, 0.0f};
    const float a = settle(active, 20000);
    EXPECT_GT(a, 0.0f);
    // The remainder is a subnormal float, below about 1.18e-38, so the check above that it is
    // still positive depends on subnormals not being flushed to zero.
    EXPECT_LT(a, 1e-40f);
    const auto gains = DryWetMix::gainsFor(0.3f, 5.0f, 7.943282f, a);
    // The comparison is exact: despite the output gain of 7.94 and a loud wet sample, what is left
    // of both must round away completely.
    for (const float dry : {-0.9f, -1e-3f, 0.25f, 1.0f})
        EXPECT_EQ(DryWetMix::mixChannel(gains, dry, -0.6f), dry);
}

TEST(DryWetMix, OutputGainScalesDryAndWetTogether)
{
    for (const auto& [decibels, factor] : {std::pair<float, float>{18.0f, 7.943282f}, {-18.0f, 0.125893f}})
    {
        const float gain = std::pow(10.0f, decibels * 0.05f);
        EXPECT_NEAR(gain, factor, printedGainTolerance);
        const auto unity = DryWetMix::gainsFor(0.5f, 5.0f, 1.0f, 1.0f);
        const auto scaled = DryWetMix::gainsFor(0.5f, 5.0f, gain, 1.0f);
        // Both inputs are non-zero, so a gain applied to one path only would show. Here 0.924142 *
        // 0.4 + 0.5 * 0.2 is about 0.46966, which at +18 dB becomes about 3.7306.
        const float mixed = DryWetMix::mixChannel(unity, 0.4f, 0.2f);
        EXPECT_NEAR(DryWetMix::mixChannel(scaled, 0.4f, 0.2f), mixed * factor, 1e-5f);
    }
}

TEST(LevelMeter, PeakInDecibelsWithAFloor)
{
    // The floor of -100 dB corresponds to a peak of 1e-5: 1e-6 would be -120 dB and is raised to
    // it, while 1.2e-5 lies just above.
    const std::pair<float, float> cases[] = {{1.0f, 0.0f},     {2.0f, 6.0206f},     {0.5f, -6.0206f},
                                             {1e-6f, -100.0f}, {1e-5f, -100.0f},    {0.0f, -100.0f},
                                             {-0.0f, -100.0f}, {1.2e-5f, -98.4164f}};
    for (const auto& [peak, decibels] : cases)
        EXPECT_NEAR(LevelMeter::decibelsOfPeak(peak), decibels, printedDecibelTolerance) << peak;
    EXPECT_EQ(LevelMeter::decibelsOfPeak(0.0f), -100.0f) << "exactly the floor";
    EXPECT_EQ(LevelMeter::decibelsOfPeak(1.0f), 0.0f);
}

TEST(LevelMeter, PublishesBothChannelsAndChannelZeroTwiceForMono)
{
    std::atomic<float> left{1.0f}, right{1.0f};
    juce::AudioBuffer<float> stereo(2, 32);
    stereo.clear();
    // A negative sample above full scale shows that the meter takes magnitudes and does not clip
    // at 0 dB. The other channel's peak sits in the last sample of the range.
    stereo.setSample(0, 4, -2.0f);
    stereo.setSample(1, 31, 0.5f);
    LevelMeter::publish(stereo, 32, left, right);
    EXPECT_NEAR(left.load(), 6.0206f, printedDecibelTolerance);
    EXPECT_NEAR(right.load(), -6.0206f, printedDecibelTolerance);

    juce::AudioBuffer<float> mono(1, 16);
    mono.clear();
    mono.setSample(0, 3, 0.25f);
    LevelMeter::publish(mono, 16, left, right);
    EXPECT_EQ(left.load(), right.load());
    EXPECT_NEAR(left.load(), -12.0412f, printedDecibelTolerance);
}

TEST(LevelMeter, ClearedOrEmptyBuffersMeasureAsSilence)
{
    std::atomic<float> left{0.0f}, right{0.0f};
    juce::AudioBuffer<float> cleared(2, 64);
    // The pointer must be fetched before clear(), because getWritePointer() resets the buffer's
    // cleared flag. Measured from memory, the 0.9 would read about -0.9 dB.
    float* memory = cleared.getWritePointer(0);
    cleared.clear();
    memory[7] = 0.9f; // written behind the flag's back
    ASSERT_TRUE(cleared.hasBeenCleared());
    LevelMeter::publish(cleared, 64, left, right);
    EXPECT_EQ(left.load(), -100.0f);
    EXPECT_EQ(right.load(), -100.0f);

    juce::AudioBuffer<float> filled(2, 64);
    filled.clear();
    filled.setSample(0, 0, 1.0f);
    LevelMeter::publish(filled, 0, left, right);
    EXPECT_EQ(left.load(), -100.0f) << "an empty range";
    EXPECT_EQ(right.load(), -100.0f);
}

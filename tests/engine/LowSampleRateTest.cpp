/*
 * Checks that the tone filters and the whole processor stay stable at sample rates where 20000 Hz
 * reaches or passes Nyquist. A table first pins the cutoff rule; the filter tests then run
 * ToneFilters directly, on noise and on a sine at the held cutoff, and the last test drives the
 * processor through the harness. The noise tests collect their output in Peak and compare it with
 * one shared bound.
 */
#include <gtest/gtest.h>

#include "CutoffLimit.h"
#include "EngineTestSupport.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "ToneFilters.h"
#include "support/ProcessorHarness.h"

#include <cmath>
#include <memory>

namespace
{
// A TPT section with a negative or infinite coefficient grows without bound and reaches Inf within
// a few hundred samples; the stable chain stays within single digits for full-scale noise. A
// bound of 100 tells the two apart with a wide margin.
constexpr float blowUpBound = 100.0f;

struct Peak
{
    float largest = 0.0f;
    bool finite = true;
    void add(float x)
    {
        // Once false, this stays false. It is needed beside the maximum because std::max(largest,
        // NaN) returns largest, so a NaN alone would leave the peak looking normal.
        finite = finite && std::isfinite(x);
        largest = std::max(largest, std::abs(x));
    }
};
} // namespace

TEST(CutoffLimit, HeldAtFortyFivePercentOfTheRateOnlyWhereNyquistIsReached)
{
    struct Case
    {
        float cutoff, rate, usable;
    };
    // A cutoff becomes 0.45 of the rate only when it is at or above half the rate. At 44100 Hz,
    // 20000 is below 22050 and stays, although 0.45 * 44100 is 19845; at 40000 Hz, 19999 stays but
    // 20000 becomes 18000.
    const Case cases[] = {
        {20000.0f, 48000.0f, 20000.0f}, {20000.0f, 44100.0f, 20000.0f}, {19999.0f, 40000.0f, 19999.0f},
        {20000.0f, 40000.0f, 18000.0f}, {20000.0f, 32000.0f, 14400.0f}, {1000.0f, 32000.0f, 1000.0f},
        {20000.0f, 22050.0f, 9922.5f},  {9000.0f, 22050.0f, 9000.0f},   {20.0f, 22050.0f, 20.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CutoffLimit::usableCutoff(c.cutoff, c.rate), c.usable)
            << c.cutoff << " Hz at " << c.rate;
}

class LowRateFilters : public ::testing::TestWithParam<double>
{
};

TEST_P(LowRateFilters, CoefficientsStayPositiveAndFiniteAndFullScaleNoiseStaysBounded)
{
    const double rate = GetParam();
    ToneFilters filters;
    filters.prepare({rate, StereoDelayLine::maximumBlock});

    const auto noise = EngineTestSupport::noise((int)rate * 2, 41);
    // The filters are prepared once, before the loop, so the later pairs are set on an instance
    // that has already run. By the table's rule a 15000 Hz high-pass is held at 22050 Hz but not
    // at 32000 Hz, where Nyquist is 16000.
    for (const auto& [lowpass, highpass] :
         {std::pair<float, float>{20000.0f, 20.0f}, {20000.0f, 20000.0f}, {1000.0f, 15000.0f}})
    {
        filters.setParameters(lowpass, highpass);
        EXPECT_GT(filters.lowpassFilter.g, 0.0f);
        EXPECT_GT(filters.highpassFilter.g, 0.0f);
        EXPECT_TRUE(std::isfinite(filters.lowpassFilter.g) && std::isfinite(filters.highpassFilter.g));
        auto left = noise;
        std::vector<float> right(noise.size());
        for (size_t n = 0; n < noise.size(); ++n)
            right[n] = -noise[n];
        filters.process(left.data(), right.data(), (int)noise.size());
        Peak peak;
        for (size_t n = 0; n < noise.size(); ++n)
        {
            peak.add(left[n]);
            peak.add(right[n]);
        }
        EXPECT_TRUE(peak.finite) << lowpass << "/" << highpass;
        EXPECT_LT(peak.largest, blowUpBound) << lowpass << "/" << highpass;
    }
}

// Held at 0.45 fs, the low-pass is still a Butterworth-shaped section at that cut-off.
TEST_P(LowRateFilters, HeldLowpassIsThreeDecibelsDownAtItsHeldCutoff)
{
    const double rate = GetParam();
    ToneFilters filters;
    filters.prepare({rate, StereoDelayLine::maximumBlock});
    filters.setParameters(20000.0f, 20.0f);
    const double held = 0.45 * rate;
    std::vector<float> in, out;
    const int period = 20; // 0.45 fs repeats every 20 samples (9 cycles)
    std::vector<float> left((size_t)rate);
    for (size_t n = 0; n < left.size(); ++n)
        left[n] = (float)std::sin(2.0 * 3.141592653589793 * held * (double)n / rate);
    // Filtering overwrites left, so the reference is copied first. Both copies skip the first half
    // second to keep the filters' start-up transient out of the gain.
    in.assign(left.begin() + (int)rate / 2, left.end());
    auto right = left;
    filters.process(left.data(), right.data(), (int)left.size());
    out.assign(left.begin() + (int)rate / 2, left.end());
    // Only whole periods are measured, so a partial cycle cannot skew the RMS: at 22050 Hz the
    // remaining 11025 samples are cut to 11020, or 551 periods.
    const size_t whole = in.size() / period * period;
    const double gainDb = EngineTestSupport::decibels(EngineTestSupport::rms(out, 0, whole) /
                                                      EngineTestSupport::rms(in, 0, whole));
    // The 20 Hz high-pass takes nothing measurable this close to Nyquist.
    EXPECT_NEAR(gainDb, -3.0103, 0.01);
}

// The -3 dB test needs rates of 40000 Hz or less. At 44100 Hz a 20000 Hz cutoff is not held, so
// 0.45 of the rate would no longer be the filter's cutoff.
INSTANTIATE_TEST_SUITE_P(Rates, LowRateFilters, ::testing::Values(22050.0, 32000.0, 40000.0));

class LowRateProcessor : public ::testing::TestWithParam<double>
{
};

TEST_P(LowRateProcessor, WholeChainStaysFiniteAndBoundedAtExtremeSettings)
{
    const double rate = GetParam();
    auto processor = std::make_unique<AudioPluginAudioProcessor>();
    ProcessorHarness::setParameter(*processor, ParameterIds::lowpass, 20000.0f);
    ProcessorHarness::setParameter(*processor, ParameterIds::highpass, 20000.0f);
    ProcessorHarness::setParameter(*processor, ParameterIds::mix, 1.0f);
    ProcessorHarness::setParameter(*processor, ParameterIds::drive, 50.0f);
    processor->setRateAndBufferSizeDetails(rate, 512);
    processor->prepareToPlay(rate, 512);
    EXPECT_EQ(processor->getImpulseResponseBank().sampleRateRatio, 1.0);

    const auto left = EngineTestSupport::noise((int)rate * 2, 42);
    const auto right = EngineTestSupport::noise((int)rate * 2, 43);
    const auto output = ProcessorHarness::run(
        *processor, {left, right}, {512},
        [&](int block)
        {
            if (block == 60) // sweep the tone controls back to their "Off" ends half way through
                ProcessorHarness::setParameter(*processor, ParameterIds::highpass, 20.0f);
        });
    // Silence is finite and within the bound too, so the lower limit on the peak is what makes a
    // chain with no output fail.
    Peak peak;
    for (const auto& channel : output)
        for (const float y : channel)
            peak.add(y);
    EXPECT_TRUE(peak.finite);
    EXPECT_LT(peak.largest, blowUpBound);
    EXPECT_GT(peak.largest, 0.01f) << "the wet signal is audible";
}

INSTANTIATE_TEST_SUITE_P(Rates, LowRateProcessor, ::testing::Values(22050.0, 32000.0));

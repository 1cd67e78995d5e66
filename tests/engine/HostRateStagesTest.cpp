#include <gtest/gtest.h>

#include "DelayLine.h"
#include "DryWetMix.h"
#include "SpectrumKernels.h"
#include "StereoFirKernels.h"
#include "StereoFrameWindow.h"
#include "WetRateConverter.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

// The stages that run at the host's rate: the rate converter's filters and the histories they read,
// the dry path's delay and the mix. Each is held to a plain version of what it computes.

namespace
{
std::vector<float> noise(int n, juce::int64 seed)
{
    juce::Random random(seed);
    std::vector<float> values((size_t)n);
    for (auto& v : values)
        v = random.nextFloat() * 2.0f - 1.0f;
    return values;
}

// The sums in double precision, as the kernels' float sums approach them.
StereoSample exactSums(const float* taps, const float* frames, int numFrames)
{
    double left = 0.0, right = 0.0;
    for (int k = 0; k < numFrames; ++k)
    {
        left += (double)taps[2 * k] * frames[2 * k];
        right += (double)taps[2 * k + 1] * frames[2 * k + 1];
    }
    return {(float)left, (float)right};
}

// Each kernel kind, with the spectral kernels' choice restored afterwards.
struct KindCase
{
    const char* name;
    StereoFirKernels::Kind kind;
};
const KindCase kernelKinds[] = {{"chosen", StereoFirKernels::Kind::chosen},
                                {"sse", StereoFirKernels::Kind::sse}};
} // namespace

// Every window length the converter uses (32 frames per phase, 64 and 128 for the decimators at
// two and four times the engine rate), at every offset of the window in memory: within float
// rounding of the exact sums (a unit or two in the last place of the largest product sum).
TEST(StereoFirKernels, SumsBothChannelsAsTheExactSumsDoAtEveryLengthAndOffset)
{
    const auto taps = noise(2 * 128, 1);
    const auto frames = noise(2 * 128 + 16, 2);
    for (const auto& kindCase : kernelKinds)
        for (const int numFrames : {32, 64, 128})
            for (int offset = 0; offset < 16; ++offset)
            {
                const float* window = frames.data() + offset;
                const StereoSample exact = exactSums(taps.data(), window, numFrames);
                const StereoSample y =
                    StereoFirKernels::filter(taps.data(), window, numFrames, kindCase.kind);
                const float tolerance = 1e-6f * (float)numFrames;
                EXPECT_NEAR(y.left, exact.left, tolerance)
                    << kindCase.name << " " << numFrames << " " << offset;
                EXPECT_NEAR(y.right, exact.right, tolerance)
                    << kindCase.name << " " << numFrames << " " << offset;
            }
}

// The block forms give, output for output, what one call per output gives.
TEST(StereoFirKernels, BlockFormsGiveWhatOneCallPerOutputGives)
{
    constexpr int numFrames = 32;
    const auto rows = noise(4 * 2 * numFrames, 3);
    const auto frames = noise(2 * 400, 4);
    for (const auto& kindCase : kernelKinds)
        for (const int factor : {2, 4})
        {
            constexpr int count = 40;
            std::vector<float> left(count), right(count);
            StereoFirKernels::filterStrided(rows.data(), frames.data(), 2 * numFrames, factor, count,
                                            left.data(), right.data(), kindCase.kind);
            for (int k = 0; k < count; ++k)
            {
                const StereoSample y = StereoFirKernels::filter(rows.data(), frames.data() + 2 * k * factor,
                                                                2 * numFrames, kindCase.kind);
                ASSERT_EQ(left[(size_t)k], y.left)
                    << kindCase.name << " factor " << factor << " output " << k;
                ASSERT_EQ(right[(size_t)k], y.right)
                    << kindCase.name << " factor " << factor << " output " << k;
            }

            for (int startPhase = 0; startPhase < factor; ++startPhase)
            {
                constexpr int n = 100;
                std::vector<float> outLeft(n), outRight(n);
                StereoFirKernels::interpolate(rows.data(), frames.data(), numFrames, factor, startPhase, n,
                                              outLeft.data(), outRight.data(), kindCase.kind);
                int phase = startPhase, moved = 0;
                for (int i = 0; i < n; ++i)
                {
                    phase = (phase + 1) % factor;
                    moved += phase == 0 ? 1 : 0;
                    const StereoSample y =
                        StereoFirKernels::filter(rows.data() + 2 * phase * numFrames,
                                                 frames.data() + 2 * moved, numFrames, kindCase.kind);
                    ASSERT_EQ(outLeft[(size_t)i], y.left) << kindCase.name << " " << factor << " " << i;
                    ASSERT_EQ(outRight[(size_t)i], y.right) << kindCase.name << " " << factor << " " << i;
                }
            }
        }
}

// Through many appends of every size up to the largest, across the slides back to the run's
// start: each window holds the signal's frames ending where asked, silence before the first.
TEST(StereoFrameWindow, WindowsHoldTheSignalsLastFramesAcrossSlides)
{
    constexpr int window = 64, maximumAppend = 256;
    StereoFrameWindow frames;
    frames.prepare(window, maximumAppend);
    std::vector<StereoSample> signal(window); // the silence before the first frame
    const auto values = noise(2 * 20000, 5);
    juce::Random random(6);
    size_t read = 0;
    for (int round = 0; round < 120; ++round)
    {
        const int n = round % 3 == 0 ? 1 : 1 + random.nextInt(maximumAppend);
        std::vector<float> left((size_t)n), right((size_t)n);
        for (int i = 0; i < n; ++i, read += 2)
        {
            left[(size_t)i] = values[read % values.size()];
            right[(size_t)i] = values[(read + 1) % values.size()];
            signal.push_back({left[(size_t)i], right[(size_t)i]});
        }
        if (n == 1)
            frames.append(signal.back());
        else
            frames.append(left.data(), right.data(), n);
        for (const int back : {0, n / 2, n})
        {
            const float* run = frames.windowEndingBefore(back);
            const size_t first = signal.size() - (size_t)back - window;
            for (int k = 0; k < window; ++k)
            {
                ASSERT_EQ(run[2 * k], signal[first + (size_t)k].left)
                    << round << " back " << back << " frame " << k;
                ASSERT_EQ(run[2 * k + 1], signal[first + (size_t)k].right) << round << " back " << back;
            }
        }
    }
}

// The block calls, in host blocks of every size up to the largest, give exactly what one sample at
// a time gives, with the chain's stand-in (a gain per channel) between the two halves.
TEST(WetRateConverter, BlocksOfEverySizeGiveWhatOneSampleAtATimeGives)
{
    for (const int factor : {2, 4})
    {
        WetRateConverter bySample, byBlock;
        bySample.prepare(factor);
        byBlock.prepare(factor);
        auto chain = [](StereoSample x) { return StereoSample{0.5f * x.left, -0.25f * x.right}; };
        const auto input = noise(2 * 30000, 7);
        juce::Random random(8);
        int at = 0;
        while (at + WetRateConverter::maximumBlock <= 30000)
        {
            const int n = 1 + random.nextInt(WetRateConverter::maximumBlock);
            std::vector<float> left((size_t)n), right((size_t)n), engineLeft((size_t)n),
                engineRight((size_t)n);
            for (int i = 0; i < n; ++i)
            {
                left[(size_t)i] = input[(size_t)(2 * (at + i))];
                right[(size_t)i] = input[(size_t)(2 * (at + i) + 1)];
            }
            const int completed =
                byBlock.decimate(left.data(), right.data(), n, engineLeft.data(), engineRight.data());
            for (int j = 0; j < completed; ++j)
            {
                const StereoSample wet = chain({engineLeft[(size_t)j], engineRight[(size_t)j]});
                engineLeft[(size_t)j] = wet.left;
                engineRight[(size_t)j] = wet.right;
            }
            std::vector<float> outLeft((size_t)n), outRight((size_t)n);
            byBlock.interpolate(engineLeft.data(), engineRight.data(), outLeft.data(), outRight.data(), n);
            for (int i = 0; i < n; ++i)
            {
                StereoSample engineInput;
                if (bySample.decimate({left[(size_t)i], right[(size_t)i]}, engineInput))
                    bySample.pushWet(chain(engineInput));
                const StereoSample expected = bySample.interpolate();
                ASSERT_EQ(outLeft[(size_t)i], expected.left) << "factor " << factor << " sample " << at + i;
                ASSERT_EQ(outRight[(size_t)i], expected.right) << "factor " << factor << " sample " << at + i;
            }
            at += n;
        }
    }
}

// Written and read in blocks across the ring's end, the dry path is the input a whole number of
// samples late, silence before the first, at delays from none to longer than a block.
TEST(StereoDelayLine, WholeSampleReadsAreTheInputThatManySamplesLate)
{
    for (const int delay : {0, 1, 63, 64, 144, 1000})
    {
        StereoDelayLine line;
        line.prepare({2000.0, StereoDelayLine::maximumBlock}); // a ring of 4096 samples
        const auto input = noise(2 * 20000, 9);
        juce::Random random(10);
        for (int at = 0; at + StereoDelayLine::maximumBlock <= 20000;)
        {
            const int n = 1 + random.nextInt(StereoDelayLine::maximumBlock);
            float left[StereoDelayLine::maximumBlock], right[StereoDelayLine::maximumBlock];
            for (int i = 0; i < n; ++i)
            {
                left[i] = input[(size_t)(2 * (at + i))];
                right[i] = input[(size_t)(2 * (at + i) + 1)];
            }
            line.write(left, right, n);
            float delayedLeft[StereoDelayLine::maximumBlock], delayedRight[StereoDelayLine::maximumBlock];
            line.readWhole(delay, delayedLeft, delayedRight, n);
            for (int i = 0; i < n; ++i)
            {
                const int source = at + i - delay;
                const float expectedLeft = source < 0 ? 0.0f : input[(size_t)(2 * source)];
                const float expectedRight = source < 0 ? 0.0f : input[(size_t)(2 * source + 1)];
                ASSERT_EQ(delayedLeft[i], expectedLeft) << "delay " << delay << " sample " << at + i;
                ASSERT_EQ(delayedRight[i], expectedRight) << "delay " << delay << " sample " << at + i;
            }
            at += n;
        }
    }
}

// The mix writes its own output pair: while its controls glide, each sample as the one-sample mix
// gives it at the smoothers' values; settled, what one sample per call gives; with one channel (the
// output pair one buffer) the right-hand result is what stays.
TEST(MixStage, WritesEachChannelsMixAndKeepsTheRightOneInOneBuffer)
{
    constexpr int n = StereoDelayLine::maximumBlock;
    const auto dry = noise(2 * n, 11), wet = noise(2 * n, 12);
    const float* dryLeft = dry.data();
    const float* dryRight = dry.data() + n;
    const float* wetLeft = wet.data();
    const float* wetRight = wet.data() + n;
    const float outputGain = std::pow(10.0f, -6.0f * 0.05f);
    for (const bool settled : {false, true})
    {
        MixStage stereo, mono, bySample;
        float scratch[n];
        for (auto* stage : {&stereo, &mono, &bySample})
        {
            stage->setParameters(0.3f, -6.0f, 0.0f);
            for (int block = 0; settled && block < 100; ++block) // past the glide from the dry start
                stage->process(dryLeft, dryRight, wetLeft, wetRight, scratch, scratch, n);
        }
        float left[n], right[n], one[n], expectedLeft[n], expectedRight[n];
        stereo.process(dryLeft, dryRight, wetLeft, wetRight, left, right, n);
        mono.process(dryLeft, dryRight, wetLeft, wetRight, one, one, n);
        if (settled)
            for (int i = 0; i < n; ++i)
                bySample.process(dryLeft + i, dryRight + i, wetLeft + i, wetRight + i, expectedLeft + i,
                                 expectedRight + i, 1);
        else
        {
            // A fresh stage glides from the dry path: mix 0, output gain 1, bypassed.
            SmoothedParameter mix{0.0f, 0.3f}, gain{1.0f, outputGain}, active{0.0f, 1.0f};
            for (int i = 0; i < n; ++i)
            {
                const auto gains =
                    DryWetMix::gainsFor(mix.next(), DryWetMix::curveExponent, gain.next(), active.next());
                expectedLeft[i] = DryWetMix::mixChannel(gains, dryLeft[i], wetLeft[i]);
                expectedRight[i] = DryWetMix::mixChannel(gains, dryRight[i], wetRight[i]);
            }
        }
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ(left[i], expectedLeft[i]) << (settled ? "settled " : "gliding ") << i;
            ASSERT_EQ(right[i], expectedRight[i]) << (settled ? "settled " : "gliding ") << i;
            ASSERT_EQ(one[i], right[i]) << (settled ? "settled " : "gliding ") << i;
        }
        EXPECT_NE(left[n - 1], right[n - 1]);
    }
}

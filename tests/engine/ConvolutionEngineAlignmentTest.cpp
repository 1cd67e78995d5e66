#include <gtest/gtest.h>

#include "ConvolutionEngine.h"
#include "EngineTestSupport.h"
#include "PlateSwitcher.h"
#include "convolution/FftRounding.h"

#include <algorithm>
#include <memory>
#include <vector>

// The whole engine: the four convolvers and the tail alignment.
class ConvolutionEngineTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        engine = std::make_unique<ConvolutionEngine>();
        prepare(48000.0);
    }

    void prepare(double rate) { engine->prepare({rate, StereoDelayLine::maximumBlock}); }

    // Loads a whole IR pair through the switcher's schedule, before any audio.
    void loadAll(const IrSlot& left, const IrSlot& right)
    {
        switcher = std::make_unique<PlateSwitcher>();
        switcher->switchTo(0, 0, left, right);
        switcher->runLoadPass(PlateSwitcher::lastCounterValue + 1, *engine);
    }

    std::unique_ptr<ConvolutionEngine> engine;
    std::unique_ptr<PlateSwitcher> switcher;
};

TEST_F(ConvolutionEngineTest, TailAlignmentFollowsTheRate)
{
    struct Case
    {
        double rate;
        float samples;
    };
    // 2048 - 0.004 fs - 0.02045 fs, never below 0.
    const Case cases[] = {{22050.0, 1508.8775f}, {44100.0, 969.755f}, {48000.0, 874.4f}, {96000.0, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(ConvolutionEngine::tailAlignmentFor(c.rate), c.samples, 1e-3f) << c.rate;
    EXPECT_GT(ConvolutionEngine::tailAlignmentFor(83762.0), 0.0f);
    EXPECT_EQ(ConvolutionEngine::tailAlignmentFor(83763.0), 0.0f);
}

TEST_F(ConvolutionEngineTest, TailImpulseReachesTheAlignedOutputAfterLagPlusAlignment)
{
    auto left = std::make_unique<IrSlot>();
    auto right = std::make_unique<IrSlot>();
    (*left)[2048] = 1.0f; // tap 0 of tail partition 0
    loadAll(*left, *right);

    std::vector<float> tail, aligned;
    for (int t = 0; t < 2000; ++t)
    {
        const float x = t == 0 ? 1.0f : 0.0f;
        const auto out = EngineTestSupport::processOneSample(*engine, x, x);
        aligned.push_back(out.alignedTail.left);
        EXPECT_NEAR(out.alignedTail.right, 0.0f, fftRoundingTolerance);
    }
    // 511 + 874.4 samples: the interpolation spreads the impulse over samples 1384 to 1387.
    const auto peak = std::max_element(aligned.begin(), aligned.end()) - aligned.begin();
    EXPECT_EQ(peak, 1385);
    float energy = 0.0f;
    for (int t = 0; t < 2000; ++t)
    {
        if (t >= 1384 && t <= 1387)
            energy += aligned[(size_t)t];
        else
            EXPECT_NEAR(aligned[(size_t)t], 0.0f, fftRoundingTolerance) << t;
    }
    EXPECT_NEAR(energy, 1.0f, 1e-5f) << "Lagrange weights sum to one";
}

// The engine works sample by sample: how the host cuts the input into blocks cannot matter.
TEST_F(ConvolutionEngineTest, HostBlockSizesGiveIdenticalOutputs)
{
    auto left = std::make_unique<IrSlot>();
    auto right = std::make_unique<IrSlot>();
    const auto irL = EngineTestSupport::noise(irSlotLength, 1, 0.01f);
    const auto irR = EngineTestSupport::noise(irSlotLength, 2, 0.01f);
    std::copy(irL.begin(), irL.end(), left->begin());
    std::copy(irR.begin(), irR.end(), right->begin());
    const auto inL = EngineTestSupport::noise(12000, 3);
    const auto inR = EngineTestSupport::noise(12000, 4);

    std::vector<std::vector<float>> results;
    for (const int blockSize : {1, 441, 512, 4096})
    {
        SetUp();
        loadAll(*left, *right);
        std::vector<float> out;
        for (size_t start = 0; start < inL.size(); start += (size_t)blockSize)
        {
            const size_t end = std::min(inL.size(), start + (size_t)blockSize);
            switcher->runLoadPass((int)(end - start), *engine);
            for (size_t n = start; n < end; ++n)
            {
                const auto o = EngineTestSupport::processOneSample(*engine, inL[n], inR[n]);
                out.insert(out.end(), {o.head.left, o.head.right, o.alignedTail.left, o.alignedTail.right});
            }
        }
        results.push_back(out);
    }
    for (size_t i = 1; i < results.size(); ++i)
        EXPECT_EQ(results[i], results[0]) << "block size case " << i;
}

// The engine never runs above 80 kHz, where the alignment is still positive; a rate where it
// would be negative holds it at 0 rather than keeping what an earlier rate left in the line.
TEST_F(ConvolutionEngineTest, AlignmentNeverCarriesOverFromAnotherRate)
{
    EXPECT_GT(ConvolutionEngine::tailAlignmentFor(80000.0), 90.0f);
    EngineTestSupport::processOneSample(*engine, 0.0f, 0.0f); // at 48 kHz: 874.4
    EXPECT_FLOAT_EQ(engine->tailAlignmentSamples, 874.4f);
    EXPECT_EQ(engine->tailOutputDeferral, 320) << "the tails' deferral comes out of the alignment";
    prepare(96000.0);
    EngineTestSupport::processOneSample(*engine, 0.0f, 0.0f);
    EXPECT_EQ(engine->tailAlignmentSamples, 0.0f);
    EXPECT_EQ(engine->tailOutputDeferral, 0) << "never more than the alignment";
}

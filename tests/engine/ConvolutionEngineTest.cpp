#include <gtest/gtest.h>

#include "ConvolutionEngine.h"
#include "EngineTestSupport.h"
#include "ImpulseResponseBank.h"
#include "PlateSwitcher.h"
#include "SpectrumKernels.h"
#include "support/UniformConvolutionEngine.h"

#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

// The shipped engine must give what the same engine around the uniform reference convolver gives,
// sample by sample: both compute the same sums of the same products, only in another order and at
// other times, so they may differ by float rounding alone.
namespace
{
constexpr double relativeTolerance = 1e-5;

// Compares two streams sample by sample against the reference stream's RMS.
struct StreamComparison
{
    std::vector<float> reference, candidate;

    void add(float expected, float actual)
    {
        reference.push_back(expected);
        candidate.push_back(actual);
    }

    void expectEqualToRounding(const char* what) const
    {
        const double scale = EngineTestSupport::rms(reference, 0, reference.size());
        ASSERT_GT(scale, 1e-3) << what << ": the reference carries a signal";
        size_t worst = 0;
        double worstError = 0.0;
        for (size_t n = 0; n < reference.size(); ++n)
        {
            const double error = std::abs((double)candidate[n] - (double)reference[n]);
            if (error > worstError)
            {
                worstError = error;
                worst = n;
            }
        }
        EXPECT_LE(worstError, relativeTolerance * scale)
            << what << ": worst at sample " << worst << " of " << reference.size();
    }
};

std::vector<float> randomTaps(int partitions, int seed)
{
    const int length = partitions * irPartitionSize;
    return EngineTestSupport::noise(length, seed, 1.0f / std::sqrt((float)length));
}

// Two whole engines, the shipped one and the uniform reference, each with its own switcher, run
// the way the processor runs them: the load pass of a host block, then its samples.
struct EnginePair
{
    std::unique_ptr<UniformConvolutionEngine> uniform = std::make_unique<UniformConvolutionEngine>();
    std::unique_ptr<ConvolutionEngine> spread = std::make_unique<ConvolutionEngine>();
    std::unique_ptr<PlateSwitcher> uniformSwitcher = std::make_unique<PlateSwitcher>();
    std::unique_ptr<PlateSwitcher> spreadSwitcher = std::make_unique<PlateSwitcher>();
    double rate = 48000.0;
    StreamComparison head, tail;

    template <typename Engine> void prepare(Engine& engine, double sampleRate)
    {
        engine.prepare({sampleRate, StereoDelayLine::maximumBlock});
    }

    void prepare(double sampleRate)
    {
        rate = sampleRate;
        prepare(*uniform, sampleRate);
        prepare(*spread, sampleRate);
        uniformSwitcher->forgetSelection();
        spreadSwitcher->forgetSelection();
    }

    void release()
    {
        uniform->release();
        spread->release();
        uniformSwitcher->release();
        spreadSwitcher->release();
    }

    void switchTo(int plate, const IrSlot& left, const IrSlot& right)
    {
        uniformSwitcher->switchTo(plate, 0, left, right);
        spreadSwitcher->switchTo(plate, 0, left, right);
    }

    void runBlock(const std::vector<float>& input, size_t& position, int blockSize)
    {
        // Loads fall on the engine's own sample clock, as the processor schedules them.
        for (int n = 0; n < blockSize; ++n, ++position)
        {
            uniformSwitcher->runLoadPass(1, *uniform);
            spreadSwitcher->runLoadPass(1, *spread);
            const float x = input[position % input.size()];
            const auto expected = EngineTestSupport::processOneSample(*uniform, x, -0.5f * x);
            const auto actual = EngineTestSupport::processOneSample(*spread, x, -0.5f * x);
            head.add(expected.head.left, actual.head.left);
            head.add(expected.head.right, actual.head.right);
            tail.add(expected.alignedTail.left, actual.alignedTail.left);
            tail.add(expected.alignedTail.right, actual.alignedTail.right);
        }
    }
};

std::unique_ptr<IrSlot> randomSlot(int seed)
{
    auto slot = std::make_unique<IrSlot>();
    const auto taps = randomTaps(irPartitionCount, seed);
    std::copy(taps.begin(), taps.end(), slot->begin());
    return slot;
}

const int hostBlockSizes[] = {1, 64, 250, 512, 4096, 64, 1, 250, 4096, 512};
} // namespace

// The shipped engine, with each multiply-accumulate kernel the CPU has, at each rate.
class ShippedEngine : public ::testing::TestWithParam<std::tuple<double, SpectrumKernels::Kind>>
{
  protected:
    void SetUp() override
    {
        if (std::get<1>(GetParam()) == SpectrumKernels::Kind::avx2 && !SpectrumKernels::cpuHasAvx2())
            GTEST_SKIP() << "no AVX2 on this CPU";
        SpectrumKernels::force(std::get<1>(GetParam()));
    }
    void TearDown() override { SpectrumKernels::chooseFromCpu(); }
};

// Switches land before, inside and after a running load; then a release and a second prepare.
TEST_P(ShippedEngine, MatchesTheUniformEngineAcrossHostBlocksSwitchesAndARestart)
{
    const double rate = std::get<0>(GetParam());
    auto pair = std::make_unique<EnginePair>();
    const auto plateA = std::make_pair(randomSlot(21), randomSlot(22));
    const auto plateB = std::make_pair(randomSlot(23), randomSlot(24));
    const auto input = EngineTestSupport::noise(48000, 25);

    pair->prepare(rate);
    size_t position = 0;
    int block = 0;
    auto runUntil = [&](size_t end)
    {
        while (position < end)
            pair->runBlock(input, position, hostBlockSizes[(size_t)block++ % std::size(hostBlockSizes)]);
    };
    pair->switchTo(0, *plateA.first, *plateA.second);
    runUntil(30000); // head and the sparse phase of the tail
    pair->switchTo(1, *plateB.first, *plateB.second);
    runUntil(100000); // into the dense phase
    pair->switchTo(0, *plateA.first, *plateA.second);
    runUntil(230000); // the whole load and beyond

    pair->release();
    pair->prepare(rate);
    pair->switchTo(1, *plateB.first, *plateB.second);
    runUntil(300000);

    pair->head.expectEqualToRounding("head");
    pair->tail.expectEqualToRounding("tail");
}

INSTANTIATE_TEST_SUITE_P(RatesAndKernels, ShippedEngine,
                         ::testing::Combine(::testing::Values(44100.0, 48000.0, 96000.0),
                                            ::testing::Values(SpectrumKernels::Kind::sse,
                                                              SpectrumKernels::Kind::avx2)));

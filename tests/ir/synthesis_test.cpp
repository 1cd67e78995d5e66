// The inverse-FFT synthesis against the plain sample-by-sample sum of the same modes.
#include "ir_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace plateir::test
{
namespace
{
constexpr int comparisonFrames = 96000; // 2 s: onset and a good part of the tail

// Energy of the difference relative to the reference, with both channels pooled. The -80 dB used
// below means an error energy of 1e-8, or 1e-4 in amplitude. Identical signals give minus
// infinity, which passes. The reference sets the loop length, so the test signal must be at least
// as long, and it must not be silent.
double errorEnergyDb(const StereoSignal& test, const StereoSignal& reference)
{
    double error = 0.0, energy = 0.0;
    for (size_t n = 0; n < reference.left.size(); ++n)
    {
        const double dl = (double)test.left[n] - reference.left[n];
        const double dr = (double)test.right[n] - reference.right[n];
        error += dl * dl + dr * dr;
        energy +=
            (double)reference.left[n] * reference.left[n] + (double)reference.right[n] * reference.right[n];
    }
    return 10.0 * std::log10(error / energy);
}

// Shuffles a copy, so the model keeps its order. The count must not exceed the number of modes,
// because resize would pad the rest with zeroed ones. A fixed seed repeats the choice with the
// same standard library; std::shuffle may differ between libraries.
std::vector<DecayingMode> randomSubset(const std::vector<DecayingMode>& modes, size_t count, unsigned seed)
{
    std::vector<DecayingMode> subset = modes;
    std::mt19937 rng(seed);
    std::shuffle(subset.begin(), subset.end(), rng);
    subset.resize(count);
    return subset;
}

struct SynthesisCase
{
    // Used as the gtest name suffix without going through identifierFor, so it may hold only
    // letters, digits and underscores.
    const char* name;
    PlateId plate;
    double decaySeconds;
    unsigned seed;
};

void PrintTo(const SynthesisCase& c, std::ostream* os)
{
    *os << c.name;
}

class StftSynthesis : public ::testing::TestWithParam<SynthesisCase>
{
};

TEST_P(StftSynthesis, MatchesDirectRecursionOnRandomModes)
{
    const auto model = buildModel(bankFile(GetParam().plate, GetParam().decaySeconds));
    // The direct sum costs modes times frames, here 500 × 96000 or 48 million steps per channel.
    // Taking modes at random spreads the check over the whole frequency range.
    const auto modes = randomSubset(model.modes, 500, GetParam().seed);
    const auto fast = synthesiseStft(modes, comparisonFrames, sampleRate);
    const auto reference = synthesiseDirect(modes, comparisonFrames, sampleRate);
    EXPECT_LT(errorEnergyDb(fast, reference), -80.0);
}

INSTANTIATE_TEST_SUITE_P(Plates, StftSynthesis,
                         ::testing::Values(SynthesisCase{"EmtMid", PlateId::emt, 2.5, 1},
                                           SynthesisCase{"BlackShort", PlateId::black, 1.0, 2},
                                           SynthesisCase{"OpenLargeLong", PlateId::openLarge, 8.0, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StftSynthesisEdges, ModesNextToDcFoldCorrectly)
{
    auto model = buildModel(bankFile(PlateId::stretchedBlack, 2.5));
    // Relies on the list rising in frequency and holding at least 40 modes.
    std::vector<DecayingMode> lowest(model.modes.begin(), model.modes.begin() + 40);
    for (auto& m : lowest) // undo the high-pass so the folded bins carry real weight
        m.ampLeft = m.ampRight = 1.0;
    const auto fast = synthesiseStft(lowest, comparisonFrames, sampleRate);
    EXPECT_LT(errorEnergyDb(fast, synthesiseDirect(lowest, comparisonFrames, sampleRate)), -80.0);
}

TEST(StftSynthesisEdges, FastDecayingModesAreExactWithinTheFrame)
{
    // Frequencies run from 3000 to about 18224 Hz and decay rates from 40 to 187 per second, so
    // the fastest mode drops 60 dB in about 37 ms. The right amplitude is -0.5, which exposes
    // swapped channels or a lost sign.
    std::vector<DecayingMode> modes;
    for (int i = 0; i < 50; ++i)
        modes.push_back({2.0 * 3.141592653589793 * (3000.0 + 310.7 * i), 40.0 + 3.0 * i, 1.0, -0.5});
    const auto fast = synthesiseStft(modes, 24000, sampleRate);
    EXPECT_LT(errorEnergyDb(fast, synthesiseDirect(modes, 24000, sampleRate)), -80.0);
}

// The counterpart to the tests above: with only the kernel width changed, the error must rise
// above -60 dB. This proves that the -80 dB limit responds to the kernel and is not met by just
// anything.
TEST(StftSynthesisEdges, ANarrowKernelIsMeasurablyWorse)
{
    const auto model = buildModel(bankFile(PlateId::emt, 2.5));
    const auto modes = randomSubset(model.modes, 200, 9);
    const auto reference = synthesiseDirect(modes, 48000, sampleRate);
    StftSynthesisOptions narrow;
    narrow.kernelHalfWidth = 1;
    EXPECT_GT(errorEnergyDb(synthesiseStft(modes, 48000, sampleRate, narrow), reference), -60.0);
}

} // namespace
} // namespace plateir::test

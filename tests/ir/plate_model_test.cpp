// The plate model itself: its physics against textbook numbers, its mode set, and what
// makes the five plates differ.
#include "ir_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace plateir::test
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double coincidenceToleranceHz = 0.01; // below the half-power bandwidth of the longest-ringing mode

// Returns either the ideal plate's frequencies or those with imperfections, in the order of the
// modes.
std::vector<double> frequenciesOf(const std::vector<PlateMode>& modes, bool ideal)
{
    std::vector<double> out;
    for (const auto& m : modes)
        out.push_back(ideal ? m.idealHz : m.frequencyHz);
    return out;
}

TEST(SteelPlatePhysics, MatchesTheReferencePlate)
{
    auto design = plateDesign(PlateId::emt);
    const auto p = physicsOf(design);
    // These values hang together: kappa is the root of stiffness over mass, sqrt(2.289 / 3.925) =
    // 0.7637. The coincidence frequency is the speed of sound squared over 2 pi kappa, 343² /
    // 4.80, or about 24500 Hz.
    EXPECT_NEAR(p.bendingStiffness, 2.289, 0.002);
    EXPECT_NEAR(p.massPerArea, 3.925, 1e-9);
    EXPECT_NEAR(p.kappa, 0.7637, 0.0005);
    EXPECT_NEAR(p.tensionSpeed, 13.35, 0.05);
    EXPECT_NEAR(p.coincidenceHz, 24500.0, 300.0);
    // Pure bending gives 2 sqrt(kappa omega); the tension changes that by about 1 % at 1 kHz.
    EXPECT_NEAR(groupVelocity(p, 1000.0), 138.5, 2.0);
    // Pure bending alone gives 2 sqrt(0.7637 × 2 pi × 8000) = 392, so tension no longer shows at
    // this frequency.
    EXPECT_NEAR(groupVelocity(p, 8000.0), 392.0, 2.0);
    EXPECT_NEAR(radiationLoss(design, 1000.0), 0.19, 0.02);
    EXPECT_NEAR(radiationLoss(design, 10000.0), 1.06, 0.1);
    // A round trip: wavenumberAt has to undo angularFrequency, tension included.
    const double k = 100.0;
    EXPECT_NEAR(wavenumberAt(p, angularFrequency(p, k)), k, 1e-9);
}

class PlateModes : public ::testing::TestWithParam<PlateId>
{
};

TEST_P(PlateModes, AreAlmostAllDistinct)
{
    const auto modes = plateModes(plateDesign(GetParam()), 0);
    // The ideal set is tested separately because imperfections shift the frequencies and could
    // hide coincidences that come from the plate's proportions.
    EXPECT_GE(distinctFrequencyFraction(frequenciesOf(modes, true), coincidenceToleranceHz), 0.95)
        << "ideal plate";
    EXPECT_GE(distinctFrequencyFraction(frequenciesOf(modes, false), coincidenceToleranceHz), 0.95)
        << "with imperfections";
}

TEST_P(PlateModes, CountMatchesWeylsLaw)
{
    const auto& design = plateDesign(GetParam());
    const auto modes = plateModes(design, 0);
    // Weyl's law estimates the number of modes from the plate's dimensions without listing them,
    // so it catches a mode loop that stops early or counts twice. An estimate of 3000 allows 30
    // either way.
    const double expected = weylModeCount(design, highestModeHz);
    EXPECT_NEAR((double)modes.size(), expected, 0.01 * expected);
    EXPECT_TRUE(std::all_of(modes.begin(), modes.end(),
                            [](const PlateMode& m) { return m.idealHz < highestModeHz; }));
}

TEST_P(PlateModes, ReachBothPickups)
{
    const auto modes = plateModes(plateDesign(GetParam()), 0);
    double meanSquare = 0.0;
    for (const auto& m : modes)
        meanSquare += m.couplingLeft * m.couplingLeft + m.couplingRight * m.couplingRight;
    // A billionth of the RMS coupling over both pickups. A mode on a nodal line rarely comes out
    // as exactly zero in floating point, and a relative limit does not depend on how couplings are
    // scaled.
    const double nodal = 1e-9 * std::sqrt(meanSquare / (2.0 * (double)modes.size()));
    size_t silentLeft = 0, silentRight = 0;
    for (const auto& m : modes)
    {
        // Each comparison adds 0 or 1, which makes this a count.
        silentLeft += std::abs(m.couplingLeft) < nodal;
        silentRight += std::abs(m.couplingRight) < nodal;
    }
    // Whole-number division: 5000 modes allow at most 49 silent ones. The set needs at least 100
    // modes for the limit to be above zero.
    EXPECT_LT(silentLeft, modes.size() / 100) << "driver or left pickup on a nodal line";
    EXPECT_LT(silentRight, modes.size() / 100) << "driver or right pickup on a nodal line";
}

INSTANTIATE_TEST_SUITE_P(FivePlates, PlateModes, ::testing::ValuesIn(allPlates()),
                         [](const auto& info) { return identifierFor(plateName(info.param)); });

TEST(PlateModes, ARationalAspectRatioIsCaught)
{
    auto design = plateDesign(PlateId::emt);
    // With sides of 2:1 a simply supported plate's frequencies follow m² + 4n², so modes (4,1) and
    // (2,2) both give 20 and coincide. This shows that the 0.95 limit above can fail.
    design.lengthY = design.lengthX / 2.0;
    const auto modes = plateModes(design, 0);
    EXPECT_LT(distinctFrequencyFraction(frequenciesOf(modes, true), coincidenceToleranceHz), 0.7);
}

TEST(PlateModes, AnotherVariantIsAnotherPlateOfTheSameBuild)
{
    const auto& design = plateDesign(PlateId::emt);
    const auto a = plateModes(design, 0), b = plateModes(design, 1);
    // Stops the test here if the sets differ in size, since index 100 would then not stand for the
    // same mode in both.
    ASSERT_EQ(a.size(), b.size());
    // The mode must move, but by no more than 0.2 %: 1 Hz for one at 500 Hz.
    EXPECT_NE(a[100].frequencyHz, b[100].frequencyHz);
    EXPECT_NEAR(a[100].frequencyHz, b[100].frequencyHz, 0.002 * a[100].frequencyHz);
}

TEST(PlateCharacter, StretchedPlateStartsHigherThanBlack)
{
    const auto stretched = plateModes(plateDesign(PlateId::stretchedBlack), 0);
    const auto black = plateModes(plateDesign(PlateId::black), 0);
    // front() is taken as the lowest mode, so plateModes has to return them in rising order.
    EXPECT_GT(stretched.front().frequencyHz, black.front().frequencyHz);
    EXPECT_NEAR(stretched.front().frequencyHz, 17.6, 0.5);
    EXPECT_NEAR(black.front().frequencyHz, 7.5, 0.3);
}

TEST(PlateCharacter, OpenLargeBuildsUpSlowerThanEmt)
{
    // Both plates are evaluated at the same frequency and time, so the ratio reflects only their
    // designs.
    const double open = imageSourceEchoRate(plateDesign(PlateId::openLarge), 1000.0, 0.1);
    const double emt = imageSourceEchoRate(plateDesign(PlateId::emt), 1000.0, 0.1);
    EXPECT_LT(open, 0.7 * emt);
}

TEST(PadPlacement, MovesAwayForLongerTimesAndStaysOffThePlate)
{
    for (auto plate : allPlates())
    {
        const auto& design = plateDesign(plate);
        // Starts again for each plate. The strict growth checked below needs decayTimes() in
        // ascending order.
        double previous = 0.0;
        for (double t : decayTimes())
        {
            const auto loss = lossForDecayTime(design, t);
            // The tiny allowance lets a distance clamped to exactly 0.002 pass despite rounding.
            EXPECT_GE(loss.padDistance, 0.002 - 1e-12) << plateName(plate) << " " << t;
            EXPECT_GT(loss.padDistance, previous) << plateName(plate) << " " << t;
            EXPECT_GT(loss.intrinsicScale, 0.0);
            EXPECT_LE(loss.intrinsicScale, 1.0);
            previous = loss.padDistance;
            const auto physics = physicsOf(design);
            const double k = wavenumberAt(physics, 2.0 * pi * midBandHz);
            // A 60 dB drop is a factor of 1000 in amplitude, so exp(-rate × t) = 0.001 gives t =
            // 6.908 / rate. A rate of 2.763 per second means 2.5 s.
            const double closedFormT60 = 3.0 * std::log(10.0) / decayRate(design, loss, midBandHz, k);
            EXPECT_NEAR(closedFormT60, t, 0.02 * t) << plateName(plate);
        }
    }
}

// Here the loss comes from the finished model of each bank file, not straight from
// lossForDecayTime as in the test above. The limits lie on either side of 1, so a correction in
// either direction is bounded.
TEST(PadPlacement, CalibrationStaysAModestCorrection)
{
    for (const auto& e : bankEntries())
    {
        const auto model = buildModel(e);
        EXPECT_GT(model.loss.calibration, 0.8) << e.fileName;
        EXPECT_LT(model.loss.calibration, 1.3) << e.fileName;
    }
}

} // namespace
} // namespace plateir::test

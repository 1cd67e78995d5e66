// What the files sound like, measured: decay against the name and against the mode list,
// stereo spread, onset, and the traits that tell the plates apart.
#include "ir_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace plateir::test
{
namespace
{
// Relative, so a file named 2.5 s passes between 2.375 and 2.625 s.
constexpr double midBandTolerance = 0.05;
constexpr double bandOracleTolerance = 0.10;

// Covers only the entries that are in the bank. The catalogue entry outside it is left to AnyIr.
class BankIr : public ::testing::TestWithParam<IrFileEntry>
{
};

TEST_P(BankIr, MidBandDecayIsTheNominalTime)
{
    const double nominal = GetParam().nominalDecaySeconds;
    EXPECT_NEAR(measuredIr(GetParam().fileName).tMid, nominal, midBandTolerance * nominal);
}

// The prediction runs over the length of the file itself, so model and measurement see the same
// stretch of decay.
TEST_P(BankIr, EveryOctaveDecaysAsTheModeListPredicts)
{
    const auto model = buildModel(GetParam());
    // The listed band numbers must stay in order and cover octaveBandCount, because predicted[b]
    // is compared with measured.bands[b] below.
    const auto predicted =
        predictBandDecays(model.modes, GetParam().frames / sampleRate, {0, 1, 2, 3, 4, 5, 6, 7});
    const auto& measured = measuredIr(GetParam().fileName);
    for (int b = 0; b < octaveBandCount; ++b)
    {
        const double expected = predicted[(size_t)b].decay.t30;
        // A band filter's own ringing lengthens decays shorter than about 16 / bandwidth (ISO 3382).
        const double bandwidth = octaveCentres()[(size_t)b] / std::sqrt(2.0);
        // An octave centred on 125 Hz is 88.4 Hz wide, so an expected decay under 0.181 s is
        // skipped there.
        if (bandwidth * expected < 16.0)
            continue;
        EXPECT_NEAR(measured.bands[(size_t)b].decay.t30, expected, bandOracleTolerance * expected)
            << octaveCentres()[(size_t)b] << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Bank, BankIr, ::testing::ValuesIn(bankEntries()),
                         [](const auto& info) { return testNameFor(info.param); });

class AnyIr : public ::testing::TestWithParam<IrFileEntry>
{
};

TEST_P(AnyIr, ChannelsAreDecorrelated)
{
    // Cross-correlation is 1 for identical channels and near 0 for unrelated ones, so a mono file
    // would fail both limits.
    const auto& m = measuredIr(GetParam().fileName);
    EXPECT_LT(m.iaccEarly, 0.3);
    EXPECT_LT(m.iaccLate, 0.15);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, AnyIr, ::testing::ValuesIn(irCatalogue()),
                         [](const auto& info) { return testNameFor(info.param); });

class DecaySetting : public ::testing::TestWithParam<double>
{
};

TEST_P(DecaySetting, BlackIsDarkerThanEmt)
{
    const auto& black = measuredIr(bankFile(PlateId::black, GetParam()).fileName);
    const auto& emt = measuredIr(bankFile(PlateId::emt, GetParam()).fileName);
    // Tilt is compared as a difference: if the EMT falls by 3 dB per octave, black must fall by 5
    // or more.
    EXPECT_LE(black.tiltDbPerOctave, emt.tiltDbPerOctave - 2.0);
    // Dividing by each file's own mid-band decay compares the shape of the decay over frequency,
    // not its overall length. With an EMT ratio of 0.5, black must stay below 0.35.
    const double blackTop = black.bands[7].decay.t30 / black.tMid;
    const double emtTop = emt.bands[7].decay.t30 / emt.tMid;
    EXPECT_LT(blackTop, 0.7 * emtTop);
}

// 2.5 becomes "25tenths". The cast drops further decimals, so two times that share a tenth would
// give the same test name, which gtest rejects.
INSTANTIATE_TEST_SUITE_P(AllTimes, DecaySetting, ::testing::ValuesIn(decayTimes()),
                         [](const auto& info)
                         { return identifierFor(std::to_string((int)(info.param * 10)) + "tenths"); });

class PlateOnset : public ::testing::TestWithParam<PlateId>
{
};

// Positions are fractions of the plate's sides, so each difference is scaled before the distance
// is taken. On a 2 by 1 plate, offsets of 0.3 and 0.4 give hypot(0.6, 0.4) = 0.72.
double pickupDistance(const PlateDesign& d, PlatePoint pickup)
{
    return std::hypot((pickup.x - d.driver.x) * d.lengthX, (pickup.y - d.driver.y) * d.lengthY);
}

// Bending waves are dispersive: the highs reach the pickups first. An octave's leading edge
// travels at the group velocity of its upper band edge.
TEST_P(PlateOnset, ArrivalsFollowTheGroupVelocity)
{
    const auto& design = plateDesign(GetParam());
    const auto physics = physicsOf(design);
    const auto& m = measuredIr(bankFile(GetParam(), 2.5).fileName);
    for (int b = band1k; b < octaveBandCount; ++b)
    {
        const double f = octaveCentres()[(size_t)b];
        const double speed = groupVelocity(physics, f * std::sqrt(2.0));
        // The factor 1000 turns seconds into milliseconds: 0.5 m at 200 m/s arrives after 2.5 ms.
        const double left = 1000.0 * pickupDistance(design, design.pickupLeft) / speed;
        const double right = 1000.0 * pickupDistance(design, design.pickupRight) / speed;
        EXPECT_NEAR(m.bands[(size_t)b].arrivalMsLeft, left, 1.0) << f << " Hz";
        EXPECT_NEAR(m.bands[(size_t)b].arrivalMsRight, right, 1.0) << f << " Hz";
        // The first band tested has no tested neighbour below it, so the ordering check starts one
        // band later.
        if (b > band1k)
            EXPECT_LT(m.bands[(size_t)b].arrivalMsLeft, m.bands[(size_t)b - 1].arrivalMsLeft) << f << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(FivePlates, PlateOnset, ::testing::ValuesIn(allPlates()),
                         [](const auto& info) { return identifierFor(plateName(info.param)); });

} // namespace
} // namespace plateir::test

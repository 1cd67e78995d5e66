// The generated WAV files as the bank will read them: names, format, length, level, ending.
#include "ir_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace plateir::test
{
namespace
{

// Averages over both channels in the half-open range [begin, end). The range must not be empty,
// since the divisor would be zero, and end must not exceed either channel's length. A left channel
// of 0.5 beside a silent right one gives 0.125.
double meanSquare(const StereoSignal& s, size_t begin, size_t end)
{
    double sum = 0.0;
    for (size_t n = begin; n < end; ++n)
        sum += (double)s.left[n] * s.left[n] + (double)s.right[n] * s.right[n];
    return sum / (double)(2 * (end - begin));
}

// A file that cannot be opened yields an empty vector rather than an error, so callers have to
// check for that. Binary mode keeps line-ending translation out of the comparison.
std::vector<char> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class IrFile : public ::testing::TestWithParam<IrFileEntry>
{
};

TEST_P(IrFile, IsTwoChannel24BitPcmAt48kWithTheCataloguedLength)
{
    const auto& wav = loadedIr(GetParam().fileName);
    // Tag 1 is plain integer PCM; the extensible WAV header has a different tag and would fail
    // here even with the same samples.
    EXPECT_EQ(wav.formatTag, 1);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.sampleRate, 48000);
    EXPECT_EQ(wav.bitsPerSample, 24);
    EXPECT_EQ(wav.frames, GetParam().frames);
}

TEST_P(IrFile, CarriesAJunkChunkAheadOfFormatAndData)
{
    const auto& ids = loadedIr(GetParam().fileName).chunkIds;
    const auto junk = std::find(ids.begin(), ids.end(), "JUNK");
    const auto fmt = std::find(ids.begin(), ids.end(), "fmt ");
    const auto data = std::find(ids.begin(), ids.end(), "data");
    // These must stop the test before the order is compared: a missing "data" chunk gives
    // ids.end(), and fmt < ids.end() would pass.
    ASSERT_NE(junk, ids.end());
    ASSERT_NE(fmt, ids.end());
    ASSERT_NE(data, ids.end());
    EXPECT_LT(junk, fmt);
    EXPECT_LT(fmt, data);
}

TEST_P(IrFile, IsFiniteAudibleAndBelowTheCeiling)
{
    const auto& s = loadedIr(GetParam().fileName).samples;
    double peak = 0.0;
    for (size_t n = 0; n < s.left.size(); ++n)
    {
        // Checked before the peak is updated because a NaN compares false with everything, so
        // std::max would drop it and the file would look normal.
        ASSERT_TRUE(std::isfinite(s.left[n]) && std::isfinite(s.right[n])) << "sample " << n;
        peak = std::max({peak, (double)std::abs(s.left[n]), (double)std::abs(s.right[n])});
    }
    // An all-zero file gives minus infinity here, which passes the ceiling and is caught by the
    // lower limit of -40 dB, an amplitude of 0.01.
    EXPECT_LT(20.0 * std::log10(peak), peakCeilingDbfs);
    EXPECT_GT(20.0 * std::log10(peak), -40.0) << "suspiciously quiet";
}

TEST_P(IrFile, EndsWithAFadeToSilence)
{
    const auto& s = loadedIr(GetParam().fileName).samples;
    const size_t end = s.left.size();
    const size_t fade = (size_t)(fadeSeconds * sampleRate);
    // One step of a 24-bit sample, with full scale at 2^23.
    const double lsb = 1.0 / 8388608.0;
    // Triangular dither contributes lsb²/6 and rounding lsb²/12, together lsb²/4.
    const double ditherPower = lsb * lsb / 4.0; // triangular dither plus rounding
    // Takes the stretch one fade length long that ends where the fade begins. The file must hold
    // at least two fade lengths, or the unsigned subtraction wraps.
    const double beforeFade = meanSquare(s, end - 2 * fade, end - fade);
    // 240 samples are 5 ms at 48 kHz.
    const double lastFiveMs = meanSquare(s, end - 240, end);
    // The end must be 20 dB below the level before the fade. The dither term keeps the limit
    // reachable when the tail has already sunk to the noise floor.
    EXPECT_LT(lastFiveMs, 0.01 * beforeFade + 2.0 * ditherPower);
    EXPECT_LE(std::abs(s.left[end - 1]), 2.0 * lsb);
    EXPECT_LE(std::abs(s.right[end - 1]), 2.0 * lsb);
}

TEST_P(IrFile, HasTheCommonEnergy)
{
    const auto& s = loadedIr(GetParam().fileName).samples;
    // Mean square times the frame count is the energy averaged over the two channels. The 0.05 dB
    // allowed below is about 1.2 % in energy.
    const double perChannel = meanSquare(s, 0, s.left.size()) * (double)s.left.size();
    EXPECT_NEAR(10.0 * std::log10(perChannel / targetEnergyPerChannel), 0.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, IrFile, ::testing::ValuesIn(irCatalogue()),
                         [](const auto& info) { return testNameFor(info.param); });

TEST(IrCatalogue, FillsTheBankGridWithDistinctNames)
{
    std::set<std::string> names;
    // Keyed by plate and time, so two bank files for the same cell collapse into one and the count
    // drops below 35.
    std::set<std::pair<int, double>> cells;
    for (const auto& e : irCatalogue())
    {
        names.insert(e.fileName);
        if (e.inBank)
            cells.insert({(int)e.plate, e.nominalDecaySeconds});
    }
    EXPECT_EQ(names.size(), 36u);
    EXPECT_EQ(cells.size(), 35u);
    EXPECT_EQ(bankFile(PlateId::emt, 3.0).fileName, "EMT 3 sec_V3.wav");
    ASSERT_NE(findIrFile("EMT 3 sec.wav"), nullptr);
    EXPECT_FALSE(findIrFile("EMT 3 sec.wav")->inBank);
}

TEST(IrCatalogue, EveryFileWasGenerated)
{
    for (const auto& e : irCatalogue())
        EXPECT_TRUE(std::filesystem::is_regular_file(irPath(e.fileName))) << e.fileName;
}

TEST(IrCatalogue, TheTwoEmtThreeSecondVersionsAreDistinctButAlike)
{
    const auto& older = loadedIr("EMT 3 sec.wav").samples;
    const auto& v3 = loadedIr("EMT 3 sec_V3.wav").samples;
    EXPECT_NEAR((double)older.left.size(), (double)v3.left.size(), 100.0);
    // The lengths may differ by up to 100 samples, so only the common part is correlated.
    const size_t n = std::min(older.left.size(), v3.left.size());
    double cross = 0.0, a = 0.0, b = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        cross += (double)older.left[i] * v3.left[i];
        a += (double)older.left[i] * older.left[i];
        b += (double)v3.left[i] * v3.left[i];
    }
    // Dividing by both energies makes this independent of level: a copy scores 1 even when scaled,
    // and the absolute value also catches an inverted one.
    EXPECT_LT(std::abs(cross) / std::sqrt(a * b), 0.9) << "the older version must not be a copy";
    EXPECT_NEAR(measuredIr("EMT 3 sec.wav").tMid, measuredIr("EMT 3 sec_V3.wav").tMid, 0.3);
}

TEST(IrGenerator, EndFadeIsAHalfHannToExactSilence)
{
    // Constant input turns the output into the gain curve itself, and the negative right channel
    // shows that both sides are faded.
    StereoSignal s{std::vector<float>(10000, 1.0f), std::vector<float>(10000, -1.0f)};
    applyEndFade(s, sampleRate);
    const size_t fade = (size_t)(fadeSeconds * sampleRate);
    // The last sample before the fade must be untouched. The fade then starts at gain 1, passes
    // 0.5 halfway and ends on exactly 0.
    EXPECT_EQ(s.left[10000 - fade - 1], 1.0f);
    EXPECT_FLOAT_EQ(s.left[10000 - fade], 1.0f);
    EXPECT_NEAR(s.left[10000 - fade / 2], 0.5f, 0.01f);
    EXPECT_EQ(s.left.back(), 0.0f);
    EXPECT_EQ(s.right.back(), 0.0f);
    for (size_t n = 10000 - fade + 1; n < 10000; ++n)
        ASSERT_LE(s.left[n], s.left[n - 1]);
}

// Holds only while generation is deterministic: a time stamp in the file or an unseeded random
// number would break it.
TEST(IrGenerator, WritesTheSameBytesAsTheBuild)
{
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("corvane-ir-regen-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const auto& entry = bankFile(PlateId::drum, 1.0);
    generateFile(entry, dir.string());
    // Read into memory first, because the directory is deleted before the comparison.
    const auto fresh = fileBytes((dir / entry.fileName).string());
    std::filesystem::remove_all(dir);
    // Without this, two unreadable files would both be empty and count as equal.
    EXPECT_FALSE(fresh.empty());
    EXPECT_TRUE(fresh == fileBytes(irPath(entry.fileName)));
}

} // namespace
} // namespace plateir::test

// The embedded fonts and impulse responses open in place, from the catalogue's bytes, in the form
// the editor and the impulse-response bank read them.

#include "BinaryData.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
// These counts are kept by hand. Adding or removing a resource means changing its count here, and
// for an impulse response the table below as well.
constexpr int imageCount = 22;
constexpr int fontCount = 2;
constexpr int impulseResponseCount = 36;

TEST(ResourceCatalogue, HoldsEveryImageFontAndImpulseResponse)
{
    // The sum is 22 + 2 + 36 = 60. A stray extra resource fails this check just as a missing one
    // does.
    EXPECT_EQ(BinaryData::namedResourceListSize, imageCount + fontCount + impulseResponseCount);
}

TEST(ResourceCatalogue, FindsAResourceByTheNameOfItsFile)
{
    // Starts at a size that no resource can have, so a lookup that leaves it untouched is noticed.
    int size = -1;
    // Both sides are plain char pointers, so this compares addresses: the lookup must return the
    // embedded data itself, not a copy with equal bytes.
    EXPECT_EQ(BinaryData::findResourceByFileName("EMT 3 sec_V3.wav", size), BinaryData::EMT_3_sec_V3_wav);
    EXPECT_EQ(size, BinaryData::EMT_3_sec_V3_wavSize);
    // In the identifier spaces and dots become underscores and the hyphen is dropped, so " - "
    // leaves two underscores. The lookup has to go by the file name, from which the identifier
    // cannot be turned back.
    EXPECT_EQ(BinaryData::findResourceByFileName("Stretched - Black 1 sec.wav", size),
              BinaryData::Stretched__Black_1_sec_wav);
    EXPECT_EQ(size, BinaryData::Stretched__Black_1_sec_wavSize);
    EXPECT_EQ(BinaryData::findResourceByFileName("background.png", size), BinaryData::background_png);
    EXPECT_EQ(size, BinaryData::background_pngSize);

    // Only whole file names: not the name without its extension, nor the resource's identifier.
    for (const char* notAFileName : {"EMT 3 sec_V3", "EMT_3_sec_V3_wav", "emt 3 sec_v3.wav", ""})
    {
        // Reset in each pass, so that the 0 expected below must come from this very lookup.
        size = -1;
        EXPECT_EQ(BinaryData::findResourceByFileName(notAFileName, size), nullptr) << notAFileName;
        EXPECT_EQ(size, 0) << notAFileName;
    }
}

//==============================================================================
juce::Typeface::Ptr typefaceFrom(const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor(data, (size_t)size);
}

// The height is fixed at 32, so widths of different typefaces can be compared directly.
float widthOf(const juce::Typeface::Ptr& typeface, const juce::String& text)
{
    return juce::Font(typeface).withHeight(32.0f).getStringWidthFloat(text);
}

TEST(EmbeddedFonts, BothBecomeTypefacesThatDrawGlyphs)
{
    for (const auto& [data, size] :
         {std::pair{BinaryData::helveticawebfont_ttf, BinaryData::helveticawebfont_ttfSize},
          std::pair{BinaryData::helvetica_bold_ttf, BinaryData::helvetica_bold_ttfSize}})
    {
        ASSERT_GT(size, 0);
        const auto typeface = typefaceFrom(data, size);
        ASSERT_NE(typeface, nullptr);

        juce::GlyphArrangement text;
        text.addLineOfText(juce::Font(typeface).withHeight(32.0f), "INITIALIZE", 0.0f, 0.0f);
        // "INITIALIZE" has ten letters, and each must give one glyph.
        ASSERT_EQ(text.getNumGlyphs(), 10);
        // Starting at glyph 0, a count of -1 takes in all the rest. An empty box would mean that
        // the glyphs exist but have no extent.
        EXPECT_FALSE(text.getBoundingBox(0, -1, true).isEmpty());
        // A real text at this height is far wider than 100, so a face whose glyphs have no advance
        // width would fail.
        EXPECT_GT(widthOf(typeface, "NO PRESET SELECTED"), 100.0f);
    }
}

// Guards against the two fonts being swapped: the bold face has to set the same text wider, and
// the style names stored in the fonts must agree.
TEST(EmbeddedFonts, TheBoldFaceIsTheHeavierOne)
{
    const auto regular = typefaceFrom(BinaryData::helveticawebfont_ttf, BinaryData::helveticawebfont_ttfSize);
    const auto bold = typefaceFrom(BinaryData::helvetica_bold_ttf, BinaryData::helvetica_bold_ttfSize);
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    EXPECT_GT(widthOf(bold, "FACTORY PRESETS"), widthOf(regular, "FACTORY PRESETS"));
    EXPECT_FALSE(regular->getStyle().containsIgnoreCase("bold")) << regular->getStyle();
    EXPECT_TRUE(bold->getStyle().containsIgnoreCase("bold")) << bold->getStyle();
}

//==============================================================================
struct ImpulseResponseResource
{
    // The file name without its extension. It also becomes part of the test's name.
    const char* name;
    // Points at the embedded bytes and owns nothing.
    const char* data;
    int size;
    // Sample frames, counted once for both channels.
    juce::int64 frames;
};

// Builds the size's name by pasting, so data and size cannot come from different resources.
// CORVANE_IR(EMT_3_sec_wav, "EMT 3 sec", 239244) gives "EMT 3 sec", BinaryData::EMT_3_sec_wav,
// BinaryData::EMT_3_sec_wavSize and 239244.
#define CORVANE_IR(id, name, frames)                                                                         \
    {                                                                                                        \
        name, BinaryData::id, BinaryData::id##Size, frames                                                   \
    }

// Five groups of seven lengths, plus the extra "EMT 3 sec_V3", make 36 rows. The seconds in a name
// are not the length of the recording: "Black 1 sec" has 71337 frames, about 1.49 s at 48000 Hz,
// so a frame count cannot be worked out from the name.
const ImpulseResponseResource impulseResponses[] = {
    CORVANE_IR(Black_1_sec_wav, "Black 1 sec", 71337),
    CORVANE_IR(Black_2_sec_wav, "Black 2 sec", 160619),
    CORVANE_IR(Black_2_5_sec_wav, "Black 2.5 sec", 193048),
    CORVANE_IR(Black_3_sec_wav, "Black 3 sec", 227184),
    CORVANE_IR(Black_4_sec_wav, "Black 4 sec", 252786),
    CORVANE_IR(Black_6_sec_wav, "Black 6 sec", 326179),
    CORVANE_IR(Black_8_sec_wav, "Black 8 sec", 412395),
    CORVANE_IR(Drum_1_sec_wav, "Drum 1 sec", 71337),
    CORVANE_IR(Drum_2_sec_wav, "Drum 2 sec", 152085),
    CORVANE_IR(Drum_2_5_sec_wav, "Drum 2.5 sec", 170860),
    CORVANE_IR(Drum_3_sec_wav, "Drum 3 sec", 199875),
    CORVANE_IR(Drum_4_sec_wav, "Drum 4 sec", 239132),
    CORVANE_IR(Drum_6_sec_wav, "Drum 6 sec", 339834),
    CORVANE_IR(Drum_8_sec_wav, "Drum 8 sec", 412395),
    CORVANE_IR(EMT_1_sec_wav, "EMT 1 sec", 67115),
    CORVANE_IR(EMT_2_sec_wav, "EMT 2 sec", 138542),
    CORVANE_IR(EMT_2_5_sec_wav, "EMT 2.5 sec", 182919),
    CORVANE_IR(EMT_3_sec_wav, "EMT 3 sec", 239244),
    CORVANE_IR(EMT_3_sec_V3_wav, "EMT 3 sec_V3", 239256),
    CORVANE_IR(EMT_4_sec_wav, "EMT 4 sec", 287034),
    CORVANE_IR(EMT_6_sec_wav, "EMT 6 sec", 329705),
    CORVANE_IR(EMT_8_sec_wav, "EMT 8 sec", 406511),
    CORVANE_IR(Open_Large_1_sec_wav, "Open Large 1 sec", 79437),
    CORVANE_IR(Open_Large_2_sec_wav, "Open Large 2 sec", 184333),
    CORVANE_IR(Open_Large_2_5_sec_wav, "Open Large 2.5 sec", 204595),
    CORVANE_IR(Open_Large_3_sec_wav, "Open Large 3 sec", 216950),
    CORVANE_IR(Open_Large_4_sec_wav, "Open Large 4 sec", 285328),
    CORVANE_IR(Open_Large_6_sec_wav, "Open Large 6 sec", 348898),
    CORVANE_IR(Open_Large_8_sec_wav, "Open Large 8 sec", 412507),
    CORVANE_IR(Stretched__Black_1_sec_wav, "Stretched - Black 1 sec", 72105),
    CORVANE_IR(Stretched__Black_2_sec_wav, "Stretched - Black 2 sec", 182094),
    CORVANE_IR(Stretched__Black_2_5_sec_wav, "Stretched - Black 2.5 sec", 201648),
    CORVANE_IR(Stretched__Black_3_sec_wav, "Stretched - Black 3 sec", 216313),
    CORVANE_IR(Stretched__Black_4_sec_wav, "Stretched - Black 4 sec", 279863),
    CORVANE_IR(Stretched__Black_6_sec_wav, "Stretched - Black 6 sec", 344635),
    CORVANE_IR(Stretched__Black_8_sec_wav, "Stretched - Black 8 sec", 406962),
};

#undef CORVANE_IR

// Ties the table to the count used in the catalogue test, so a forgotten or surplus row stops the
// build.
static_assert(std::size(impulseResponses) == impulseResponseCount);

// Carries nothing but its parameter, one row of the table. Each row runs as a test of its own, so
// a failure names the impulse response concerned and the others still run.
class EmbeddedImpulseResponse : public testing::TestWithParam<ImpulseResponseResource>
{
};

TEST_P(EmbeddedImpulseResponse, OpensInPlaceAsStereo48kHz24BitWithItsFrameCount)
{
    const auto& ir = GetParam();
    ASSERT_GT(ir.size, 0);

    // The reader works straight on the module's bytes: the stream does not copy them.
    juce::WavAudioFormat wav;
    // Since nothing is copied, the bytes must outlive the reader; embedded data lasts as long as
    // the program. The stream is handed over here: the reader owns it, and the final true has it
    // deleted if opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::MemoryInputStream(ir.data, (size_t)ir.size, false), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->sampleRate, 48000.0);
    EXPECT_EQ(reader->bitsPerSample, 24u);
    EXPECT_FALSE(reader->usesFloatingPointData);
    // An exact match catches a file that was cut short or exchanged for another, even where its
    // format is the same.
    EXPECT_EQ(reader->lengthInSamples, ir.frames);
}

TEST_P(EmbeddedImpulseResponse, HoldsSoundNotSilence)
{
    const auto& ir = GetParam();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::MemoryInputStream(ir.data, (size_t)ir.size, false), true));
    ASSERT_NE(reader, nullptr);

    // Receives the lowest and highest sample of each channel. The length of a range is the
    // distance between them, so a channel stuck at one constant level counts as silent too. Both
    // channels must pass.
    juce::Range<float> levels[2];
    reader->readMaxLevels(0, reader->lengthInSamples, levels, 2);
    for (const auto& channel : levels)
        EXPECT_GT(channel.getLength(), 1.0e-3f);
}

// Test names may hold just letters, digits and underscores, and must differ within the suite.
// Every other character becomes an underscore: "Stretched - Black 2.5 sec" turns into
// "Stretched___Black_2_5_sec". Two table names that differ in punctuation alone would collide.
std::string impulseResponseTestName(const testing::TestParamInfo<ImpulseResponseResource>& test)
{
    std::string name;
    // Without the cast, a char with a negative value would be undefined behaviour in isalnum.
    for (auto c : std::string(test.param.name))
        name += std::isalnum((unsigned char)c) ? c : '_';
    return name;
}

// Runs both tests above for each of the 36 rows, 72 tests in all. A new row in the table is picked
// up here without further changes.
INSTANTIATE_TEST_SUITE_P(AllImpulseResponses, EmbeddedImpulseResponse, testing::ValuesIn(impulseResponses),
                         impulseResponseTestName);
} // namespace

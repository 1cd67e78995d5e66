/*
 * Checks how the bank turns WAV bytes into fixed-length slots: the ratio and speed chosen for a
 * host rate, the two-sample delay, the cut or zero fill at the end, and when a whole-table load
 * decodes again. The fixture tests share one bank but load embedded IRs into slots of their own,
 * so the bank's ratio is the state they see carried from one test to the next. The table tests
 * build a fresh bank and feed it small coded WAVs whose samples tell which cell they came from.
 * Expected values come from the framework's reader, or from an independent second path through
 * reader and resampler.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "EngineTestSupport.h"
#include "ImpulseResponseBank.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
using Bank = ImpulseResponseBank;

// Destination for one stereo load, kept outside the bank so that a test can hold several results
// side by side. It owns both slots through unique pointers, so it can be moved but not copied.
struct SlotPair
{
    std::unique_ptr<IrSlot> left = std::make_unique<IrSlot>();
    std::unique_ptr<IrSlot> right = std::make_unique<IrSlot>();
};

// A view of one embedded WAV. It owns nothing: data points at the resource bytes, size counts
// bytes rather than frames, and name serves the failure messages.
struct EmbeddedIr
{
    const char* name;
    const char* data;
    int size;
};

// One per plate, the longest and the shortest decay times: covers the cut at the slot's end and
// slots that end in zeros.
const EmbeddedIr longIrs[] = {
    {"Black 8 sec", BinaryData::Black_8_sec_wav, BinaryData::Black_8_sec_wavSize},
    {"Drum 8 sec", BinaryData::Drum_8_sec_wav, BinaryData::Drum_8_sec_wavSize},
    {"EMT 8 sec", BinaryData::EMT_8_sec_wav, BinaryData::EMT_8_sec_wavSize},
    {"Open Large 8 sec", BinaryData::Open_Large_8_sec_wav, BinaryData::Open_Large_8_sec_wavSize},
    {"Stretched - Black 8 sec", BinaryData::Stretched__Black_8_sec_wav,
     BinaryData::Stretched__Black_8_sec_wavSize},
};
const EmbeddedIr shortIr{"Black 1 sec", BinaryData::Black_1_sec_wav, BinaryData::Black_1_sec_wavSize};

// One bank is built for the suite and deleted after its last test; the pointer is null outside
// that span. Loads through this fixture write to the caller's slots, but they still set
// sampleRateRatio on the shared bank, so a test that checks the ratio has to load first or reset
// it itself.
class ImpulseResponseBankTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { bank = new Bank(); }
    static void TearDownTestSuite()
    {
        delete bank;
        bank = nullptr;
    }

    static void load(const EmbeddedIr& ir, double sampleRate, SlotPair& slots)
    {
        bank->loadImpulseResponse(ir.data, (size_t)ir.size, sampleRate, *slots.left, *slots.right);
    }

    static inline Bank* bank = nullptr;
};

// Frames a 48 kHz file takes after resampling, before any cut to the slot. The fraction is
// dropped: 100 frames at 44.1 kHz give 91.875, so 91, and at 32 kHz 66.67, so 66. The result may
// exceed irSlotLength, so callers that index a slot with it must use short files or clamp it.
int resampledLength(int fileLength, double sampleRate)
{
    return (int)((double)fileLength / Bank::resamplingSpeed(48000.0, sampleRate));
}

// Begin must lie between 0 and the slot's length. At the length itself the range is empty and the
// answer is true, which is what a file that fills the whole slot needs.
bool allZeroFrom(const IrSlot& slot, int begin)
{
    return std::all_of(slot.begin() + begin, slot.end(), [](float s) { return s == 0.0f; });
}
} // namespace

TEST(ImpulseResponseBankRatio, StepsAtFortyAndEightyKilohertz)
{
    // The speed is the file rate over the engine rate, and the engine rate is the host rate
    // divided by the ratio. At 80000 the ratio is 2, the engine runs at 40000 and the speed is
    // 48000 / 40000 = 1.2; one hertz lower the ratio is still 1 and the speed about 0.6.
    struct Case
    {
        double rate, ratio, speed;
    };
    // Rows sit on both sides of 40 and 80 kHz to pin the boundaries. The ratio stays 1 across the
    // first, becomes 2 at 80000 itself, and is 4 for the two highest rates.
    const Case cases[] = {
        {22050.0, 1.0, 48000.0 / 22050.0},  {32000.0, 1.0, 1.5},
        {39999.0, 1.0, 48000.0 / 39999.0},  {40000.0, 1.0, 1.2},
        {44100.0, 1.0, 48000.0 / 44100.0},  {48000.0, 1.0, 1.0},
        {79999.0, 1.0, 48000.0 / 79999.0},  {80000.0, 2.0, 1.2},
        {88200.0, 2.0, 48000.0 / 44100.0},  {96000.0, 2.0, 1.0},
        {176400.0, 4.0, 48000.0 / 44100.0}, {192000.0, 4.0, 1.0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Bank::ratioForSampleRate(c.rate), c.ratio) << c.rate;
        EXPECT_DOUBLE_EQ(Bank::resamplingSpeed(48000.0, c.rate), c.speed) << c.rate;
    }
    // Compared exactly, unlike the rows above, which allow a few units in the last place: a speed
    // merely close to 1 would interpolate where a plain delayed copy is expected.
    EXPECT_EQ(Bank::resamplingSpeed(48000.0, 48000.0), 1.0) << "exactly 1, so no interpolation error";
    EXPECT_EQ(Bank::resamplingSpeed(48000.0, 96000.0), 1.0);
}

// Relies on running before the suite's other tests, because a load into any slots sets the shared
// bank's ratio and the last check expects it still at 0.
TEST_F(ImpulseResponseBankTest, ConstructionGivesFiveBySevenZeroSlotsAndNoRatio)
{
    for (int plate = 0; plate < 5; ++plate)
    {
        for (int time = 0; time < 7; ++time)
        {
            EXPECT_TRUE(allZeroFrom(bank->irBankLeft[(size_t)plate][(size_t)time], 0));
            EXPECT_TRUE(allZeroFrom(bank->irBankRight[(size_t)plate][(size_t)time], 0));
        }
    }
    EXPECT_EQ(bank->sampleRateRatio, 0.0);
}

// At speed 1 the interpolator only delays by its two samples of history: slot n is file n - 2.
TEST_F(ImpulseResponseBankTest, AtUnitSpeedEachSlotIsTheFileDelayedByTwoSamples)
{
    // 96 kHz belongs here as well: its ratio of 2 puts the engine at 48 kHz, so the speed is again
    // exactly 1.
    for (const double rate : {48000.0, 96000.0})
        for (const auto& ir : {shortIr, longIrs[2]})
        {
            SCOPED_TRACE(juce::String(ir.name) + " at " + juce::String(rate));
            SlotPair slots;
            load(ir, rate, slots);
            const auto file = EngineTestSupport::decodeWav(ir.data, (size_t)ir.size);
            const int length = file.getNumSamples();
            ASSERT_EQ(resampledLength(length, rate), length);
            // A short file ends inside the slot and a long one is cut at its end. The delay does
            // not lengthen the stored part, so a short file loses its last two samples: slot index
            // length - 1 holds file sample length - 3.
            const int stored = std::min(length, irSlotLength);

            EXPECT_EQ((*slots.left)[0], 0.0f);
            EXPECT_EQ((*slots.left)[1], 0.0f);
            EXPECT_EQ((*slots.right)[1], 0.0f);
            // Mismatches are counted rather than asserted one by one, so a wrong offset gives a
            // single failure instead of one for nearly every sample.
            int mismatches = 0;
            for (int n = 2; n < stored; ++n)
                mismatches += (*slots.left)[(size_t)n] != file.getSample(0, n - 2) ||
                              (*slots.right)[(size_t)n] != file.getSample(1, n - 2);
            EXPECT_EQ(mismatches, 0);
            EXPECT_TRUE(allZeroFrom(*slots.left, stored));
            EXPECT_TRUE(allZeroFrom(*slots.right, stored));
        }
}

// 44.1 and 88.2 kHz both lead to an engine rate of 44.1 kHz, with ratios 1 and 2, so the resampler
// gets the same speed and the results must agree to the last bit.
TEST_F(ImpulseResponseBankTest, HostRatesAnOctaveApartGiveIdenticalSlots)
{
    for (const auto& ir : {shortIr, longIrs[0]})
    {
        SlotPair at44, at88;
        load(ir, 44100.0, at44);
        load(ir, 88200.0, at88);
        EXPECT_EQ(std::memcmp(at44.left->data(), at88.left->data(), sizeof(IrSlot)), 0) << ir.name;
        EXPECT_EQ(std::memcmp(at44.right->data(), at88.right->data(), sizeof(IrSlot)), 0) << ir.name;
        // Two slots left at zero would also compare equal, so this sample shows that the
        // comparison was about real data.
        EXPECT_NE((*at44.left)[1000], 0.0f) << "the IR was decoded at all";
    }
}

TEST_F(ImpulseResponseBankTest, EightSecondIrsAreCutAtTheSlotEnd)
{
    for (const auto& ir : longIrs)
        for (const double rate : {44100.0, 48000.0})
        {
            SCOPED_TRACE(juce::String(ir.name) + " at " + juce::String(rate));
            const auto file = EngineTestSupport::decodeWav(ir.data, (size_t)ir.size);
            // Without this the file would fit and the checks below would say nothing about the
            // cut.
            ASSERT_GT(resampledLength(file.getNumSamples(), rate), irSlotLength);

            SlotPair slots;
            load(ir, rate, slots);
            // The decay is still audible where the slot ends: its last block holds the IR, not zeros.
            const auto lastBlockPeak = [](const IrSlot& slot)
            {
                float peak = 0.0f;
                for (int n = irSlotLength - 512; n < irSlotLength; ++n)
                    peak = std::max(peak, std::abs(slot[(size_t)n]));
                return peak;
            };
            EXPECT_GT(lastBlockPeak(*slots.left), 0.0f);
            EXPECT_GT(lastBlockPeak(*slots.right), 0.0f);
            if (rate == 48000.0)
            {
                // The last slot index is irSlotLength - 1, and the two-sample delay puts file
                // sample irSlotLength - 3 there. This holds at unit speed alone, hence the
                // condition on the rate.
                EXPECT_EQ((*slots.left)[irSlotLength - 1], file.getSample(0, irSlotLength - 3));
            }
        }
}

// Both loads go into the same slots. The second IR has about 0.919 times the frames of the first,
// so the stretch between the two lengths holds old samples that the second load must clear.
TEST_F(ImpulseResponseBankTest, ReloadingAtALowerRateLeavesZerosBehindTheShorterIr)
{
    SlotPair slots;
    load(shortIr, 48000.0, slots);
    const int fileLength = EngineTestSupport::decodeWav(shortIr.data, (size_t)shortIr.size).getNumSamples();
    const int lengthAt44 = resampledLength(fileLength, 44100.0);
    ASSERT_LT(lengthAt44, fileLength);
    // If the first load left zeros here, the check after the second would pass even when nothing
    // was cleared.
    ASSERT_FALSE(allZeroFrom(*slots.left, lengthAt44)) << "the 48 kHz load reaches past the 44.1 kHz length";

    load(shortIr, 44100.0, slots);
    EXPECT_TRUE(allZeroFrom(*slots.left, lengthAt44));
    EXPECT_TRUE(allZeroFrom(*slots.right, lengthAt44));
    // Guards against a second load that merely emptied the slot: the sound must still reach to
    // within 1000 samples of the new end.
    EXPECT_NE((*slots.left)[(size_t)lengthAt44 - 1000], 0.0f);
}

// Below 40 kHz the IR is resampled to the host rate itself: it keeps its duration in seconds.
TEST_F(ImpulseResponseBankTest, BelowFortyKilohertzTheSlotHoldsTheIrAtTheHostRate)
{
    SlotPair slots;
    load(shortIr, 32000.0, slots);
    EXPECT_EQ(bank->sampleRateRatio, 1.0);
    const int fileLength = EngineTestSupport::decodeWav(shortIr.data, (size_t)shortIr.size).getNumSamples();
    // Two thirds of the file's frames: 48000 frames, one second, become 32000, which is one second
    // at the host rate.
    const int expectedLength = (int)((double)fileLength * 32000.0 / 48000.0);
    EXPECT_EQ(resampledLength(fileLength, 32000.0), expectedLength);
    EXPECT_TRUE(allZeroFrom(*slots.left, expectedLength));
    EXPECT_TRUE(allZeroFrom(*slots.right, expectedLength));
    // The IR's last tenth still carries its decay, so the slot is not shorter than that either.
    const auto lastTenth = slots.left->begin() + expectedLength * 9 / 10;
    // The zero checks above would also pass for an IR that ended too early. For an expected length
    // of 32000 this searches samples 28800 to 31999 for sound.
    EXPECT_TRUE(
        std::any_of(lastTenth, slots.left->begin() + expectedLength, [](float s) { return s != 0.0f; }));
}

// Uses 44.1 kHz so that the resampler runs rather than the unit-speed copy; nothing the first load
// leaves in the bank may alter the second.
TEST_F(ImpulseResponseBankTest, LoadingTwiceIsBitIdentical)
{
    SlotPair first, second;
    load(longIrs[3], 44100.0, first);
    load(longIrs[3], 44100.0, second);
    EXPECT_EQ(std::memcmp(first.left->data(), second.left->data(), sizeof(IrSlot)), 0);
    EXPECT_EQ(std::memcmp(first.right->data(), second.right->data(), sizeof(IrSlot)), 0);
}

// The two slots start with different non-zero values, so clearing, partial writing or mixing up
// the channels would all show. The ratio is reset first because earlier tests leave their own
// value in the shared bank.
TEST_F(ImpulseResponseBankTest, UndecodableResourceLeavesSlotsAndRatioAsTheyWere)
{
    SlotPair slots;
    slots.left->fill(0.25f);
    slots.right->fill(-0.5f);
    bank->sampleRateRatio = 0.0;
    const char garbage[] = "RIFF????WAVEnot a wav file at all";
    bank->loadImpulseResponse(garbage, sizeof(garbage), 48000.0, *slots.left, *slots.right);
    EXPECT_TRUE(std::all_of(slots.left->begin(), slots.left->end(), [](float s) { return s == 0.25f; }));
    EXPECT_TRUE(std::all_of(slots.right->begin(), slots.right->end(), [](float s) { return s == -0.5f; }));
    EXPECT_EQ(bank->sampleRateRatio, 0.0);
}

namespace
{
// A table of small in-memory WAVs: each cell carries its own plate and time in its samples, so a
// slot shows which file went into it and from which channel.
struct CodedTable
{
    // Owns the bytes that table points into, so the object must outlive every load from its table,
    // and a copy's table would still point into the original's files.
    std::vector<juce::MemoryBlock> files;
    Bank::ResourceTable table{};

    CodedTable()
    {
        for (int plate = 0; plate < Bank::numPlates; ++plate)
            for (int time = 0; time < Bank::numTimes; ++time)
            {
                // Left holds the code and right its negative, constant over the file. Plate 1,
                // time 2 gives (7 + 2 + 1) / 64 = 0.15625 over 102 frames; dividing by 64 keeps
                // the values distinct and below 1.
                const float code = (float)(plate * Bank::numTimes + time + 1) / 64.0f;
                const auto length = (size_t)(100 + time);
                files.push_back(EngineTestSupport::stereoWav(std::vector<float>(length, code),
                                                             std::vector<float>(length, -code)));
            }
        // Pointers are taken in a second pass, once files has stopped growing: a reallocation
        // during the first pass could move the blocks and leave earlier entries dangling.
        for (int plate = 0; plate < Bank::numPlates; ++plate)
            for (int time = 0; time < Bank::numTimes; ++time)
            {
                const auto& file = files[(size_t)(plate * Bank::numTimes + time)];
                table[(size_t)plate][(size_t)time] = {static_cast<const char*>(file.getData()),
                                                      (int)file.getSize()};
            }
    }
};

// Above the largest code, 35 / 64 = 0.546875, so it cannot be mistaken for a sample decoded at
// unit speed.
constexpr float marker = 0.75f;

// Writes a value no decode produces into one slot, inside the IR (the bank writes no zeros again
// where it knows its slots end in zeros), so a later load shows whether it decoded again.
void markSlot(Bank& bank)
{
    // The file for this cell has 102 frames, so index 50 lies within the IR at 48 kHz and also at
    // 44.1 kHz, where 93 remain.
    bank.irBankLeft[1][2][50] = marker;
}
bool slotStillMarked(const Bank& bank)
{
    return bank.irBankLeft[1][2][50] == marker;
}
} // namespace

TEST(ImpulseResponseBankTable, ReloadDecodesOnlyWhenTheRateOrTheSlotsChanged)
{
    const CodedTable coded;
    auto bank = std::make_unique<Bank>();
    bank->loadImpulseResponseBank(coded.table, 48000.0);

    markSlot(*bank);
    bank->loadImpulseResponseBank(coded.table, 48000.0);
    EXPECT_TRUE(slotStillMarked(*bank)) << "same table, same rate: the decode is skipped";

    bank->loadImpulseResponseBank(coded.table, 44100.0);
    EXPECT_FALSE(slotStillMarked(*bank)) << "another rate decodes again";
    EXPECT_EQ(bank->sampleRateRatio, 1.0);

    // Returns to 48 kHz before marking, so that the next full load differs from this one by
    // nothing but the single load in between.
    bank->loadImpulseResponseBank(coded.table, 48000.0);
    markSlot(*bank);
    // Writes to cell 0/0, not to the marked cell 1/2, so the mark can vanish only if the full load
    // decodes beyond the cell that was touched. Its rate of 96 kHz also calls for ratio 2, which
    // the full load must bring back to 1.
    bank->loadImpulseResponse(coded.table[0][0].data, (size_t)coded.table[0][0].size, 96000.0,
                              bank->irBankLeft[0][0], bank->irBankRight[0][0]);
    bank->loadImpulseResponseBank(coded.table, 48000.0);
    EXPECT_FALSE(slotStillMarked(*bank)) << "a single load into the bank voids what it held";
    EXPECT_EQ(bank->sampleRateRatio, 1.0);

    // Holds the same samples as the first table but at other addresses, so equal contents alone do
    // not let the bank skip the decode.
    const CodedTable other;
    markSlot(*bank);
    bank->loadImpulseResponseBank(other.table, 48000.0);
    EXPECT_FALSE(slotStillMarked(*bank)) << "another table decodes again";
}

TEST(ImpulseResponseBankTable, EveryCellDecodesIntoItsOwnSlotPairLeftFromChannelZero)
{
    const CodedTable coded;
    const auto& files = coded.files;
    const auto& table = coded.table;

    auto bank = std::make_unique<Bank>();
    // Ratio 2 with unit speed: the samples arrive unaltered and can be compared exactly with the
    // reader's, while the ratio still differs from that of a 48 kHz load.
    bank->loadImpulseResponseBank(table, 96000.0);
    EXPECT_EQ(bank->sampleRateRatio, 2.0);
    // 24-bit PCM holds each code to within one step of 2^-23.
    constexpr float pcmStep = 1.0f / 8388608.0f;
    for (int plate = 0; plate < Bank::numPlates; ++plate)
        for (int time = 0; time < Bank::numTimes; ++time)
        {
            SCOPED_TRACE(std::to_string(plate) + "/" + std::to_string(time));
            const float code = (float)(plate * Bank::numTimes + time + 1) / 64.0f;
            const auto& file = files[(size_t)(plate * Bank::numTimes + time)];
            const auto decoded = EngineTestSupport::decodeWav(file.getData(), file.getSize());
            const auto& left = bank->irBankLeft[(size_t)plate][(size_t)time];
            const auto& right = bank->irBankRight[(size_t)plate][(size_t)time];
            const auto length = (size_t)(100 + time);
            // Both ends of the IR are probed. Left index 2 is the file's first sample, right index
            // length - 1 is file sample length - 3, and left index length must already be zero.
            // The sign tells the channels apart and the value tells the cell.
            EXPECT_NEAR(left[2], code, pcmStep);
            EXPECT_EQ(left[2], decoded.getSample(0, 0));
            EXPECT_NEAR(right[length - 1], -code, pcmStep);
            EXPECT_EQ(right[length - 1], decoded.getSample(1, (int)length - 3));
            EXPECT_EQ(left[length], 0.0f);
        }
}

namespace
{
// The decode through the framework's WAV reader, then the band-limited resampler per channel over
// the whole file (a copy two samples in at unit speed), cut or zero-padded to a slot.
SlotPair decodedByTheFramework(const void* data, size_t size, double sampleRate)
{
    SlotPair slots;
    const auto file = EngineTestSupport::decodeWav(data, size);
    const double speed = Bank::resamplingSpeed(48000.0, sampleRate);
    const int length = (int)((double)file.getNumSamples() / speed);
    std::vector<float> resampled((size_t)length);
    IrSlot* const destinations[] = {slots.left.get(), slots.right.get()};
    for (int channel = 0; channel < 2; ++channel)
    {
        if (speed == 1.0)
        {
            std::fill(resampled.begin(), resampled.end(), 0.0f);
            // Copies length - 2 samples to index 2 onwards: for 5000 frames, file samples 0 to
            // 4997 land on 2 to 4999. The clamps keep the copy empty and in bounds for files
            // shorter than two frames.
            std::copy(file.getReadPointer(channel),
                      file.getReadPointer(channel) + std::max(0, std::min(length - 2, file.getNumSamples())),
                      resampled.begin() + std::min(2, length));
        }
        else
        {
            // The target is the engine rate, not the host rate: 96 kHz counts as 48 kHz, and 32
            // kHz stays as it is.
            const IrResampler resampler(48000.0, sampleRate / Bank::ratioForSampleRate(sampleRate), 2.0);
            resampler.process(file.getReadPointer(channel), file.getNumSamples(), resampled.data(), length,
                              (float)speed);
        }
        auto& slot = *destinations[channel];
        slot.fill(0.0f);
        std::copy(resampled.begin(), resampled.begin() + std::min(length, irSlotLength), slot.begin());
    }
    return slots;
}

// Right uses the next seed, so swapped channels cannot compare equal; with one channel the right
// noise goes unused. Callers space their seeds by two, which keeps the noise different between
// files.
juce::MemoryBlock wavWithBits(int bits, int channels, int length, int seed)
{
    juce::MemoryBlock block;
    const auto left = EngineTestSupport::noise(length, seed, 0.5f);
    const auto right = EngineTestSupport::noise(length, seed + 1, 0.5f);
    {
        // The inner scope destroys the writer, and with it the stream, before block is returned;
        // until then the header and the block's size need not be final.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
            new juce::MemoryOutputStream(block, false), 48000.0, (unsigned int)channels, bits, {}, 0));
        const float* data[] = {left.data(), right.data()};
        writer->writeFromFloatArrays(data, channels, length);
    }
    return block;
}
} // namespace

// The bank reads 24-bit stereo PCM straight from the bytes and hands every other file to the
// framework's reader; either way each slot must be what the framework's reader and the resampler
// make of the file, bit for bit, at unit speed and at the resampling rates.
TEST(ImpulseResponseBankDecode, EqualsTheFrameworksReaderAndTheResamplerBitForBit)
{
    struct File
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    // The cases cover both ways into a slot, the direct 24-bit stereo read and the framework's
    // reader, along with IRs that end inside the slot and one that is cut.
    const File files[] = {
        {"embedded, short", juce::MemoryBlock(shortIr.data, (size_t)shortIr.size)},
        {"embedded, longer than a slot", juce::MemoryBlock(longIrs[2].data, (size_t)longIrs[2].size)},
        {"24-bit stereo", wavWithBits(24, 2, 5000, 41)},
        {"16-bit stereo", wavWithBits(16, 2, 5000, 43)},
        {"32-bit stereo", wavWithBits(32, 2, 3000, 45)},
        {"24-bit mono", wavWithBits(24, 1, 3000, 47)},
    };
    auto bank = std::make_unique<Bank>();
    SlotPair slots;
    for (const auto& file : files)
        for (const double rate : {44100.0, 48000.0, 96000.0, 32000.0})
        {
            bank->loadImpulseResponse(file.bytes.getData(), file.bytes.getSize(), rate, *slots.left,
                                      *slots.right);
            const auto expected = decodedByTheFramework(file.bytes.getData(), file.bytes.getSize(), rate);
            EXPECT_EQ(std::memcmp(slots.left->data(), expected.left->data(), sizeof(IrSlot)), 0)
                << file.what << " at " << rate;
            EXPECT_EQ(std::memcmp(slots.right->data(), expected.right->data(), sizeof(IrSlot)), 0)
                << file.what << " at " << rate;
        }
}

// Rejection matters as much as recognition: a file wrongly accepted would be read with a frame
// size of six bytes that does not fit it.
TEST(ImpulseResponseBankDecode, FindsTheFramesOnlyInTwentyFourBitStereoPcm)
{
    const auto stereo24 = wavWithBits(24, 2, 700, 51);
    Bank::PcmStereo24 pcm;
    ASSERT_TRUE(Bank::findPcmStereo24(stereo24.getData(), stereo24.getSize(), pcm));
    EXPECT_EQ(pcm.numFrames, 700);
    EXPECT_EQ(pcm.sampleRate, 48000.0);

    const auto decoded = EngineTestSupport::decodeWav(stereo24.getData(), stereo24.getSize());
    std::vector<float> right(700);
    // Channel 1 is the telling one, since its samples start three bytes into each frame; a wrong
    // offset would yield left samples or mixed bytes.
    Bank::decodeChannel(pcm, 1, right.data(), 700);
    EXPECT_EQ(std::memcmp(right.data(), decoded.getReadPointer(1), sizeof(float) * 700), 0);

    const auto stereo16 = wavWithBits(16, 2, 700, 53);
    const auto mono24 = wavWithBits(24, 1, 700, 55);
    EXPECT_FALSE(Bank::findPcmStereo24(stereo16.getData(), stereo16.getSize(), pcm));
    EXPECT_FALSE(Bank::findPcmStereo24(mono24.getData(), mono24.getSize(), pcm));

    // A data chunk that claims more bytes than the file has is not trusted.
    juce::MemoryBlock truncated(stereo24.getData(), stereo24.getSize() - 10);
    // The header still claims 700 frames of six bytes, 4200 in all, while ten of those bytes are
    // gone.
    EXPECT_FALSE(Bank::findPcmStereo24(truncated.getData(), truncated.getSize(), pcm));
    const char garbage[] = "RIFF\x04\x00\x00\x00WAVE";
    // The size drops the string's terminating zero and leaves twelve bytes: a RIFF header whose
    // length of 4 covers just the WAVE tag, with no chunk to find.
    EXPECT_FALSE(Bank::findPcmStereo24(garbage, sizeof(garbage) - 1, pcm));
}

// A load writes zeros only where the previous IR in that slot reached: a shorter IR after a longer
// one still leaves zeros behind it, and nothing but zeros follows any IR.
TEST(ImpulseResponseBankTable, ZerosFollowEveryIrAcrossRatesAndTables)
{
    const CodedTable coded;
    auto bank = std::make_unique<Bank>();
    // The order makes the IRs grow and shrink in the same slots. Time 0 takes 66, 100, 91, 100 and
    // 100 samples in turn, so the step to 44.1 kHz must clear indices 91 to 99.
    for (const double rate : {32000.0, 48000.0, 44100.0, 192000.0, 48000.0})
    {
        bank->loadImpulseResponseBank(coded.table, rate);
        for (int plate = 0; plate < Bank::numPlates; ++plate)
            for (int time = 0; time < Bank::numTimes; ++time)
            {
                const int length = resampledLength(100 + time, rate);
                const auto& left = bank->irBankLeft[(size_t)plate][(size_t)time];
                const auto& right = bank->irBankRight[(size_t)plate][(size_t)time];
                // Shows that the IR reaches its full length, so the zeros checked next begin
                // exactly where it ends.
                EXPECT_NE(left[(size_t)length - 1], 0.0f) << rate;
                EXPECT_TRUE(allZeroFrom(left, length)) << rate << " plate " << plate << " time " << time;
                EXPECT_TRUE(allZeroFrom(right, length)) << rate << " plate " << plate << " time " << time;
            }
    }
}

// The processor's table of plate impulse responses: every plate and decay time plays the
// catalogue's bytes of the file named for it.
#include <gtest/gtest.h>

#include <set>

#include "BinaryData.h"
#include "PluginProcessor.h"

namespace
{
// One sampled slot. The indices count from zero along the two lists below, so {1, 2} is the Drum
// plate at 2.5 seconds.
struct ExpectedSlot
{
    // These index the table directly, so a row must stay within plates 0 to 4 and times 0 to 6.
    int plate, time;
    const char* file;
    const char* data;
    int size;
};

// Plates: Black, Drum, EMT, Open Large, Stretched - Black; times: 1, 2, 2.5, 3, 4, 6, 8 seconds.
const ExpectedSlot expectedSlots[] = {
    {0, 0, "Black 1 sec", BinaryData::Black_1_sec_wav, BinaryData::Black_1_sec_wavSize},
    {1, 2, "Drum 2.5 sec", BinaryData::Drum_2_5_sec_wav, BinaryData::Drum_2_5_sec_wavSize},
    {2, 3, "EMT 3 sec, revised", BinaryData::EMT_3_sec_V3_wav, BinaryData::EMT_3_sec_V3_wavSize},
    {2, 4, "EMT 4 sec", BinaryData::EMT_4_sec_wav, BinaryData::EMT_4_sec_wavSize},
    {3, 5, "Open Large 6 sec", BinaryData::Open_Large_6_sec_wav, BinaryData::Open_Large_6_sec_wavSize},
    {4, 1, "Stretched - Black 2 sec", BinaryData::Stretched__Black_2_sec_wav,
     BinaryData::Stretched__Black_2_sec_wavSize},
    {4, 6, "Stretched - Black 8 sec", BinaryData::Stretched__Black_8_sec_wav,
     BinaryData::Stretched__Black_8_sec_wavSize},
};

// Compares addresses, not bytes: a slot passes when it points at the very array BinaryData embeds,
// so a swapped index shows up even between files of equal size.
TEST(ProcessorImpulseResponses, SlotsHoldTheFilesNamedForTheirPlateAndTime)
{
    const auto& table = AudioPluginAudioProcessor::embeddedImpulseResponses();
    for (const auto& slot : expectedSlots)
    {
        SCOPED_TRACE(slot.file);
        const auto& resource = table[(size_t)slot.plate][(size_t)slot.time];
        EXPECT_EQ(resource.data, slot.data);
        EXPECT_EQ(resource.size, slot.size);
    }
}

// Reaches the slots the sample above leaves out. The set drops repeated pointers, so 5 plates by 7
// times give 35 entries when no two slots share a file; one repeat would leave 34.
TEST(ProcessorImpulseResponses, EverySlotPlaysAFileOfItsOwnAndTheFirstEmt3SecondsNone)
{
    const auto& table = AudioPluginAudioProcessor::embeddedImpulseResponses();
    std::set<const char*> files;
    for (size_t plate = 0; plate < table.size(); ++plate)
        for (size_t time = 0; time < table[plate].size(); ++time)
        {
            SCOPED_TRACE(testing::Message() << "plate " << plate << ", time " << time);
            const auto& resource = table[plate][time];
            // Stops here on null, which the set would otherwise count as a file.
            ASSERT_NE(resource.data, nullptr);
            EXPECT_GT(resource.size, 0);
            EXPECT_NE(resource.data, BinaryData::EMT_3_sec_wav);
            files.insert(resource.data);
        }
    EXPECT_EQ(files.size(), 35u);
}
} // namespace

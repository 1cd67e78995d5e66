// The preset library at a user's scale: listings that follow the folders, and names that differ in
// case or surrounding spaces only meaning one preset.
#include <gtest/gtest.h>

#include <vector>

#include "tests/presets/PresetTestSupport.h"

namespace
{
class PresetLibrary : public ScratchPresetManager
{
  protected:
    // Reads the folder itself rather than asking the manager, so a stray or misnamed file shows
    // even when the manager would not list it.
    juce::StringArray userFiles() const
    {
        juce::StringArray names;
        for (const auto& file : user.findChildFiles(juce::File::findFiles, false, "*"))
            names.add(file.getFileName());
        // findChildFiles promises no order. The sort is case-sensitive, and the expected lists are
        // written in that order.
        names.sort(false);
        return names;
    }
};
} // namespace

TEST_F(PresetLibrary, AListingChangesExactlyWhenAFileIsAddedRemovedOrChanged)
{
    addUser("One.preset", 0.1f);
    addUser("Two.preset", 0.2f);
    addFactory("Hall.preset", 0.3f);
    // One change to the folders. "changed" tells whether the listing must differ from the one
    // taken before "act" ran, and "userNames" gives the user presets expected afterwards.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool changed;
        juce::StringArray userNames;
    };
    // The steps build on one another, so their order matters: "Two" goes in the fourth step and
    // stays away. Rewriting One.preset leaves the names alone yet must make the listing unequal,
    // so comparing names would not be enough; notes.txt must leave it equal.
    const std::vector<Step> steps{
        {"nothing done", [] {}, false, {"One", "Two"}},
        {"a file added", [&] { addUser("Three.preset", 0.3f); }, true, {"One", "Three", "Two"}},
        {"a file changed", [&] { addUser("One.preset", 0.75f); }, true, {"One", "Three", "Two"}},
        {"a file removed", [&] { user.getChildFile("Two.preset").deleteFile(); }, true, {"One", "Three"}},
        {"a file that is no preset added",
         [&] { writeFile(user.getChildFile("notes.txt"), "x"); },
         false,
         {"One", "Three"}},
        {"a factory file added", [&] { addFactory("Room.preset", 0.4f); }, true, {"One", "Three"}},
        {"the user folder removed", [&] { user.deleteRecursively(); }, true, {}},
    };
    auto shown = manager.getListing();
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        const auto now = manager.getListing();
        EXPECT_EQ(now != shown, step.changed);
        EXPECT_EQ(now.user.names(), step.userNames);
        EXPECT_EQ(now.user.names(), manager.getUserPresets()) << "the listing and the list agree";
        shown = now;
    }
    EXPECT_EQ(PresetManager::factoryNamesOf(shown), (juce::StringArray{"Hall", "Room"}));
    EXPECT_FALSE(shown.user.folderExists);
}

TEST_F(PresetLibrary, SavingTrimsTheNameAndReplacesTheUserPresetOfTheSameNameInItsOwnFile)
{
    addUser("Vocal Plate.preset", 0.1f);
    struct Case
    {
        juce::String typed;
        juce::String current;    // the name the preset is known by after saving
        juce::StringArray files; // the user folder afterwards
    };
    // The cases run in order on the same folder: "  Pad  " creates Pad.preset, and "pad" then
    // replaces it, keeping its spelling. The accented name is split after \xa0 because the hex
    // escape would otherwise take the following d as another digit.
    const std::vector<Case> cases{
        {"  Pad  ", "Pad", {"Pad.preset", "Vocal Plate.preset"}},
        {"pad", "Pad", {"Pad.preset", "Vocal Plate.preset"}},
        {"vocal plate", "Vocal Plate", {"Pad.preset", "Vocal Plate.preset"}},
        {"VOCAL PLATE ", "Vocal Plate", {"Pad.preset", "Vocal Plate.preset"}},
        {juce::String::fromUTF8("P\xc3\xa0"
                                "d"),
         juce::String::fromUTF8("P\xc3\xa0"
                                "d"),
         {"Pad.preset",
          juce::String::fromUTF8("P\xc3\xa0"
                                 "d.preset"),
          "Vocal Plate.preset"}},
    };
    float mix = 0.2f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // The mix rises by 0.1 per case, from 0.3 in the first to 0.7 in the fifth, so loading
        // contents left by an earlier save would fail the last check.
        host.setPlainValue("Mix", mix += 0.1f);
        // Asked before saving, so the answer is whether the resulting file is already there: no
        // for "  Pad  ", yes for "pad".
        EXPECT_EQ(manager.hasUserPreset(c.typed), userFiles().contains(c.current + ".preset"));
        ASSERT_TRUE(manager.savePreset(c.typed));
        EXPECT_EQ(manager.getCurrentPreset(), c.current);
        EXPECT_EQ(userFiles(), c.files);
        EXPECT_EQ(manager.userPresetNamed(c.typed), c.current);
        host.setPlainValue("Mix", 0.0f);
        ASSERT_TRUE(manager.loadPreset(c.current));
        EXPECT_FLOAT_EQ(host.getPlainValue("Mix"), mix) << "the file saved is the one loaded";
    }
}

TEST_F(PresetLibrary, AFileNamedInAnotherCaseStillLoadsAndIsDeletedByThatName)
{
    // This needs a file system that tells case apart; on another the second call would write over
    // the first file and "Old Mix" would load 0.6.
    addUser("Old Mix.preset", 0.3f);
    addUser("old mix.preset", 0.6f); // made on a system that tells them apart
    ASSERT_TRUE(manager.loadPreset("Old Mix"));
    EXPECT_FLOAT_EQ(host.getPlainValue("Mix"), 0.3f) << "the exact name first";
    ASSERT_TRUE(manager.loadPreset("old mix"));
    EXPECT_FLOAT_EQ(host.getPlainValue("Mix"), 0.6f);

    ASSERT_TRUE(user.getChildFile("old mix.preset").deleteFile());
    // A project from a system that ignores case names the preset in its own spelling.
    ASSERT_TRUE(manager.loadPreset("OLD MIX"));
    EXPECT_FLOAT_EQ(host.getPlainValue("Mix"), 0.3f);
    EXPECT_EQ(manager.getCurrentPreset(), "Old Mix") << "the name as the file spells it";
    EXPECT_FALSE(manager.isModified());
    manager.setCurrentPreset("OLD MIX");
    EXPECT_TRUE(manager.isDeletable("OLD MIX"));
    ASSERT_TRUE(manager.deletePreset("OLD MIX"));
    EXPECT_TRUE(userFiles().isEmpty());
}

TEST_F(PresetLibrary, ALongerNameThanNowAllowedIsRefusedForNewPresetsOnly)
{
    const auto older = juce::String::repeatedString("y", PresetManager::maximumNameLength + 10);
    addUser(older + ".preset", 0.2f);
    host.setPlainValue("Mix", 0.6f);
    // The name is ten characters over the limit but already has a user file, so saving passes.
    // With one letter more no file matches, and the limit applies.
    EXPECT_TRUE(manager.savePreset(older)) << "saved again over its own file";
    EXPECT_EQ(userFiles(), juce::StringArray{older + ".preset"});
    EXPECT_EQ(manager.savePreset(older + "z").problem, PresetOutcome::Problem::nameTooLong);
    EXPECT_EQ(userFiles(), juce::StringArray{older + ".preset"});
}

/*
 * Drives a preset manager against scratch user and factory folders and a host that holds the
 * parameters, and checks that three things stay in step: the files on disk, the parameter values
 * and the current preset name. A typical test lays out files, moves some parameters, calls the
 * manager and compares. Loads, saves and deletes return an outcome that converts to bool and
 * carries the reason for a failure; a failed call is expected to leave the values and the name as
 * they were. The error-code test near the end needs no folders and runs without the fixture.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/presets/PresetTestSupport.h"

namespace
{
// The manager's own additions to the shared scratch fixture: the values it has set.
class PresetManagerFixture : public ScratchPresetManager
{
  protected:
    float mix() { return host.getPlainValue("Mix"); }
    // A copy of the parameter values keyed by id. Comparing one taken before a call with one taken
    // after shows a change in any parameter, not just those the test names.
    std::map<juce::String, float> values() { return parameterValues(host.getValueTreeState()); }
};

using PresetManagerListing = PresetManagerFixture;
using PresetManagerLoading = PresetManagerFixture;
using PresetManagerSaving = PresetManagerFixture;
using PresetManagerDeleting = PresetManagerFixture;
} // namespace

TEST_F(PresetManagerListing, StartsWithEmptyNameAndCreatesTheUserFolder)
{
    EXPECT_EQ(manager.getCurrentPreset(), "");
    EXPECT_TRUE(user.isDirectory());
    EXPECT_FALSE(factory.exists()) << "the factory folder belongs to the installation";
}

TEST_F(PresetManagerListing, MissingOrEmptyFoldersGiveEmptyLists)
{
    EXPECT_TRUE(manager.getFactoryPresets().isEmpty());
    EXPECT_TRUE(manager.getUserPresets().isEmpty());
    factory.createDirectory();
    EXPECT_TRUE(manager.getFactoryPresets().isEmpty());
    // INITIALIZE has no built-in contents: without a file of that name the load fails and the
    // parameters stay at their defaults.
    EXPECT_FALSE(manager.loadPreset("INITIALIZE"));
    EXPECT_EQ(values(), defaultValues(host.getValueTreeState()));
}

TEST_F(PresetManagerListing, SortsNaturallyIgnoringCase)
{
    // Digits compare as whole numbers, so "Room 2" comes before "Room 10", which a
    // character-by-character sort would reverse. Ignoring case puts "room 3" between them and
    // "alpha" before "Beta".
    for (const auto* name : {"Room 10", "Beta", "Room 2", "alpha", "room 3", "Room 1"})
    {
        addFactory(juce::String(name) + ".preset", 0.5f);
        addUser(juce::String(name) + ".preset", 0.5f);
    }
    const juce::StringArray expected{"alpha", "Beta", "Room 1", "Room 2", "room 3", "Room 10"};
    EXPECT_EQ(manager.getFactoryPresets(), expected);
    EXPECT_EQ(manager.getUserPresets(), expected);
}

TEST_F(PresetManagerListing, ListsOnlyPresetFilesDirectlyInTheFolder)
{
    addFactory("Hall.preset", 0.5f);
    addFactory("notes.txt", 0.5f);
    // A bank's file is left out of the list although loadPreset finds files in factory
    // sub-folders. The next entry has the right extension but is a folder.
    addFactory("Bank A/Hidden In Bank.preset", 0.5f);
    factory.getChildFile("Folder.preset").createDirectory();
    EXPECT_EQ(manager.getFactoryPresets(), juce::StringArray{"Hall"});
}

TEST_F(PresetManagerListing, InitializeIsListedOnlyAsAUserPreset)
{
    addFactory("INITIALIZE.preset", 0.5f);
    // The two spellings must be separate files, so this relies on a file system that tells case
    // apart.
    addFactory("Initialize.preset", 0.5f);
    addUser("INITIALIZE.preset", 0.5f);
    EXPECT_EQ(manager.getFactoryPresets(), juce::StringArray{"Initialize"})
        << "only the exact name is left out";
    EXPECT_EQ(manager.getUserPresets(), juce::StringArray{"INITIALIZE"});
}

TEST_F(PresetManagerListing, IsFactoryPresetComparesNamesOfAnyExtension)
{
    addFactory("Room 2.preset", 0.5f);
    addFactory("notes.txt", 0.5f);
    addFactory("Bank/Deep.preset", 0.5f);
    addUser("Mine.preset", 0.5f);
    // The name is matched with case against the factory folder's file names without their
    // extension: "notes" matches notes.txt and "notes.txt" does not. Sub-folders do not count
    // here, whereas isFactoryName also accepts "Deep" and ignores case.
    const std::vector<std::pair<juce::String, bool>> cases{
        {"Room 2", true}, {"notes", true}, {"notes.txt", false}, {"room 2", false},
        {"Room", false},  {"Deep", false}, {"Mine", false},      {"", false}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(manager.isFactoryPreset(name), expected) << name;
}

TEST_F(PresetManagerLoading, SetsEveryParameterAndMakesTheNameCurrent)
{
    addUser("Big.preset", 0.75f);
    ASSERT_TRUE(manager.loadPreset("Big"));
    EXPECT_EQ(manager.getCurrentPreset(), "Big");
    const auto loaded = values();
    for (const auto& [id, text] : distinctValues(0.75f))
        if (id == "Bypass")
            EXPECT_EQ(loaded.at(id), 0.0f) << "the bypass switch is left as it was";
        else
            EXPECT_NEAR(loaded.at(id), text.getFloatValue(), 1e-3f) << id;
}

TEST_F(PresetManagerLoading, LeavesTheBypassSwitchAsItIsAndTheFileUntouched)
{
    struct Case
    {
        float before;
        const char* inFile; // nullptr: no Bypass value in the file
    };
    int n = 0;
    // In the first two cases the host and the file disagree, so applying the file's value would
    // show. The last two cover a missing and an unreadable value, which for other parameters mean
    // the default.
    for (const auto& c : {Case{0.0f, "1"}, Case{1.0f, "0"}, Case{1.0f, nullptr}, Case{0.0f, "junk"}})
    {
        SCOPED_TRACE(juce::String(c.before) + " " + (c.inFile != nullptr ? c.inFile : "none"));
        const auto content = distinctValuesWithBypass(0.6f, c.inFile);
        const auto name = "P" + juce::String(++n);
        writeFile(user.getChildFile(name + ".preset"), presetXml(content));
        // Read before loading, to show afterwards that ignoring the Bypass value does not lead to
        // the file being rewritten.
        const auto text = user.getChildFile(name + ".preset").loadFileAsString();
        host.setPlainValue("Bypass", c.before);
        ASSERT_TRUE(manager.loadPreset(name));
        EXPECT_EQ(host.getPlainValue("Bypass"), c.before);
        EXPECT_FLOAT_EQ(mix(), 0.6f);
        EXPECT_EQ(user.getChildFile(name + ".preset").loadFileAsString(), text);
    }
}

TEST_F(PresetManagerLoading, ParametersMissingFromTheFileTakeTheirDefaults)
{
    // Drive is not in the file, so 30 must give way to the default of 1 rather than survive the
    // load.
    host.setPlainValue("Drive", 30.0f);
    host.setPlainValue("Mix", 0.9f);
    writeFile(user.getChildFile("Sparse.preset"), presetXml({{"Mix", "0.5"}}));
    ASSERT_TRUE(manager.loadPreset("Sparse"));
    EXPECT_FLOAT_EQ(mix(), 0.5f);
    EXPECT_FLOAT_EQ(host.getPlainValue("Drive"), 1.0f);
}

TEST_F(PresetManagerLoading, SearchesFactorySubFoldersThenUserThenFactory)
{
    struct Case
    {
        bool inSubFolder, inUser, inFactory;
        float expectedMix;
    };
    // Each place holds a different mix: 0.1 sub-folder, 0.2 user, 0.3 factory.
    const std::vector<Case> cases{{true, true, true, 0.1f},
                                  {false, true, true, 0.2f},
                                  {false, false, true, 0.3f},
                                  {true, false, false, 0.1f},
                                  {false, true, false, 0.2f}};
    for (const auto& c : cases)
    {
        factory.deleteRecursively();
        user.deleteRecursively();
        user.createDirectory();
        if (c.inSubFolder)
            addFactory("Bank/Wanted.preset", 0.1f);
        if (c.inUser)
            addUser("Wanted.preset", 0.2f);
        if (c.inFactory)
            addFactory("Wanted.preset", 0.3f);
        // Zero is none of the expected mixes, so a load that reports success without applying
        // values fails.
        host.setPlainValue("Mix", 0.0f);
        ASSERT_TRUE(manager.loadPreset("Wanted"));
        EXPECT_FLOAT_EQ(mix(), c.expectedMix) << c.inSubFolder << c.inUser << c.inFactory;
    }
}

TEST_F(PresetManagerLoading, InitializeIsLoadedByTheSameSearch)
{
    // The factory listing leaves this name out, but loading still finds the file. The user's file
    // added later takes precedence over it, as in the search order tested above.
    addFactory("INITIALIZE.preset", 0.3f);
    ASSERT_TRUE(manager.loadPreset("INITIALIZE"));
    EXPECT_FLOAT_EQ(mix(), 0.3f);
    addUser("INITIALIZE.preset", 0.2f);
    ASSERT_TRUE(manager.loadPreset("INITIALIZE"));
    EXPECT_FLOAT_EQ(mix(), 0.2f);
}

TEST_F(PresetManagerLoading, PresetNameInsideTheFileIsIgnored)
{
    writeFile(user.getChildFile("Plain.preset"), presetXml({{"Mix", "0.4"}}, "op", " presetName=\"Other\""));
    ASSERT_TRUE(manager.loadPreset("Plain"));
    EXPECT_EQ(manager.getCurrentPreset(), "Plain");
}

TEST_F(PresetManagerLoading, RootSpelledInCapitalsIsAccepted)
{
    writeFile(user.getChildFile("Caps.preset"), presetXml({{"Mix", "0.4"}}, "OP"));
    ASSERT_TRUE(manager.loadPreset("Caps"));
    EXPECT_FLOAT_EQ(mix(), 0.4f);
    // The live tree keeps its own type instead of taking the "OP" spelling from the file.
    EXPECT_TRUE(host.getValueTreeState().copyState().hasType(Parameters::treeType));
}

TEST_F(PresetManagerLoading, MissingNameChangesNothing)
{
    addUser("Other.preset", 0.9f);
    manager.setCurrentPreset("Before");
    host.setPlainValue("Width", 0.5f);
    const auto before = values();
    EXPECT_FALSE(manager.loadPreset("Nowhere"));
    EXPECT_EQ(values(), before);
    EXPECT_EQ(manager.getCurrentPreset(), "Before");
}

TEST_F(PresetManagerLoading, FilesThatDoNotParseChangeNothingAndSayWhy)
{
    // Each entry gives a label, the file's contents and the reason expected. The contents that
    // name Mix hold 0.9 while the host is set to 0.1, so a partial load would show. The last entry
    // opens 100000 nested elements, which must be turned down without exhausting the stack.
    const std::vector<std::tuple<const char*, juce::String, juce::String>> contents{
        {"empty", "", "NOT A VALID PRESET FILE"},
        {"plain text", "Mix = 0.9", "NOT A VALID PRESET FILE"},
        {"unclosed root", "<op><PARAM id=\"Mix\" value=\"0.9\"/>", "NOT A VALID PRESET FILE"},
        {"attribute without value", "<op><PARAM id=\"Mix\" value/></op>", "NOT A VALID PRESET FILE"},
        {"processing instruction before text", "<op><?x?>text<PARAM id=\"Mix\" value=\"0.9\"/></op>",
         "NOT A VALID PRESET FILE"},
        {"DTD", "<!DOCTYPE op><op><PARAM id=\"Mix\" value=\"0.9\"/></op>", "NOT A VALID PRESET FILE"},
        {"deep nesting", "<op>" + juce::String::repeatedString("<PARAM>", 100000), "NOT A VALID PRESET FILE"},
    };
    for (const auto& [label, content, reason] : contents)
    {
        writeFile(user.getChildFile("Broken.preset"), content);
        manager.setCurrentPreset("Before");
        host.setPlainValue("Mix", 0.1f);
        const auto before = values();
        const auto outcome = manager.loadPreset("Broken");
        EXPECT_FALSE(outcome) << label;
        EXPECT_EQ(outcome.describe(), reason) << label;
        EXPECT_EQ(values(), before) << label;
        EXPECT_EQ(manager.getCurrentPreset(), "Before") << label;
    }

    ASSERT_TRUE(user.getChildFile("Broken.preset").replaceWithData("<op a=\"\xff\"/>", 10));
    EXPECT_EQ(manager.loadPreset("Broken").describe(), "NOT UTF-8 TEXT");
    // 1048577 spaces make the file one byte larger than 1 MiB. The size is reported, not the lack
    // of XML.
    ASSERT_TRUE(
        user.getChildFile("Huge.preset").replaceWithText(juce::String::repeatedString(" ", (1 << 20) + 1)));
    EXPECT_EQ(manager.loadPreset("Huge").describe(), "FILE TOO LARGE");
}

TEST_F(PresetManagerLoading, UnusableValuesTakeTheirDefaultsAndTheRootIsNotExamined)
{
    const auto defaults = defaultValues(host.getValueTreeState());
    // The third entry names the parameter that must end at its default. Drive is 5 in each file
    // and shows that one bad value does not spoil the others. "nan", "inf" and 1e999 would be
    // non-finite as numbers, and count as unusable just like text.
    const std::vector<std::tuple<const char*, juce::String, juce::String>> contents{
        {"another root", presetXml({{"Width", "0.9"}, {"Drive", "5"}}, "PROPERTIES"), "Mix"},
        {"not a number", presetXml({{"Mix", "lots"}, {"Drive", "5"}}), "Mix"},
        {"nan", presetXml({{"Mix", "0.9"}, {"Width", "nan"}, {"Drive", "5"}}), "Width"},
        {"infinity", presetXml({{"Mix", "0.9"}, {"Width", "inf"}, {"Drive", "5"}}), "Width"},
        {"overflow", presetXml({{"Pre Delay", "1e999"}, {"Drive", "5"}}), "Pre Delay"},
        {"empty value", presetXml({{"Mix", ""}, {"Drive", "5"}}), "Mix"},
    };
    for (const auto& [label, content, defaulted] : contents)
    {
        writeFile(user.getChildFile("Odd.preset"), content);
        host.setPlainValue("Mix", 0.1f);
        host.setPlainValue("Width", 0.2f);
        host.setPlainValue("Pre Delay", 50.0f);
        EXPECT_TRUE(manager.loadPreset("Odd")) << label;
        EXPECT_EQ(manager.getCurrentPreset(), "Odd") << label;
        EXPECT_FLOAT_EQ(values().at(defaulted), defaults.at(defaulted)) << label;
        EXPECT_FLOAT_EQ(values().at("Drive"), 5.0f) << label << ": the rest applies";
    }
}

TEST_F(PresetManagerSaving, WritesTheParameterTreeInTheFrameworkLayout)
{
    host.setPlainValue("Mix", 0.5f);
    ASSERT_TRUE(manager.savePreset("Hall A"));
    EXPECT_EQ(manager.getCurrentPreset(), "Hall A");

    const auto file = user.getChildFile("Hall A.preset");
    const auto text = file.loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    // Bypass is written like the other parameters even though loading ignores it.
    EXPECT_TRUE(text.contains("\r\n  <PARAM id=\"Bypass\" value=\"0.0\"/>\r\n")) << text;
    EXPECT_FALSE(text.contains("presetName"));

    const auto xml = juce::parseXML(file);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "op");
    // Both sides are sorted, so the check is that the ids are complete, not what order they are
    // written in.
    EXPECT_EQ(sortedParameterIds(*xml), allParameterIdsSorted());
}

TEST_F(PresetManagerSaving, SavedPresetLoadsBackAndReplacesAnEarlierFile)
{
    host.setPlainValue("Drive", 12.0f);
    ASSERT_TRUE(manager.savePreset("Mine"));
    host.setPlainValue("Drive", 24.0f);
    ASSERT_TRUE(manager.savePreset("Mine"));
    // This is neither of the saved values, so the 24 checked below must come from the file as last
    // saved.
    host.setPlainValue("Drive", 2.0f);
    ASSERT_TRUE(manager.loadPreset("Mine"));
    EXPECT_NEAR(host.getPlainValue("Drive"), 24.0f, 1e-4f);
    EXPECT_EQ(manager.getUserPresets(), juce::StringArray{"Mine"});
    EXPECT_EQ(user.findChildFiles(juce::File::findFiles, false).size(), 1) << "no temporary file left behind";
}

TEST_F(PresetManagerSaving, FactoryNamesAreRefusedSoNoUserFileHidesAFactoryPreset)
{
    addFactory("Hall.preset", 0.3f);
    addFactory("INITIALIZE.preset", 0.1f);
    addFactory("Bank/Deep.preset", 0.2f);
    writeFile(factory.getChildFile("notes.txt"), "not a preset");
    manager.setCurrentPreset("Before");
    host.setPlainValue("Mix", 0.8f);
    // A name is refused wherever the factory file lies and whatever its extension: "Deep" is in a
    // bank and "notes" is a text file. A user file named "Hall" would win over the factory one,
    // since loading searches the user folder before the top level of the factory folder.
    for (const juce::String name : {"Hall", "INITIALIZE", "Deep", "notes"})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(manager.isFactoryName(name));
        EXPECT_EQ(manager.savePreset(name).problem, PresetOutcome::Problem::factoryName);
        EXPECT_FALSE(user.getChildFile(name + ".preset").exists());
        EXPECT_EQ(manager.getCurrentPreset(), "Before");
    }
    EXPECT_EQ(PresetOutcome{PresetOutcome::Problem::factoryName}.describe(),
              "A FACTORY PRESET HAS THIS NAME");
    for (const juce::String name : {"hall", "HALL", " Hall ", "initialize", "deep", "NOTES"})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(manager.isFactoryName(name)) << "names are compared without case, once tidied";
        EXPECT_EQ(manager.savePreset(name).problem, PresetOutcome::Problem::factoryName);
    }
    EXPECT_FALSE(manager.isFactoryName(juce::String::fromUTF8("H\xc3\xa0ll"))) << "accents count";
    EXPECT_TRUE(user.findChildFiles(juce::File::findFiles, false).isEmpty());
    ASSERT_TRUE(manager.loadPreset("Hall"));
    EXPECT_FLOAT_EQ(mix(), 0.3f) << "the factory preset stays reachable";
}

TEST_F(PresetManagerSaving, KnowsWhichNamesWouldReplaceAUserPreset)
{
    addUser("Mine.preset", 0.3f);
    addFactory("Hall.preset", 0.3f);
    ASSERT_TRUE(user.getChildFile("Folder.preset").createDirectory());
    struct Case
    {
        const char* name;
        bool exists;
    };
    // Case and surrounding spaces are ignored, as when saving. A factory file, a folder with the
    // preset extension and a path do not count as a user preset.
    for (const auto& c : {Case{"Mine", true}, Case{"mine", true}, Case{" MINE ", true}, Case{"Hall", false},
                          Case{"Folder", false}, Case{"New", false}, Case{"../user/Mine", false}})
        EXPECT_EQ(manager.hasUserPreset(c.name), c.exists) << c.name;
}

TEST_F(PresetManagerSaving, FailedWriteIsReportedAndKeepsTheName)
{
    manager.setCurrentPreset("Before");
    ASSERT_TRUE(user.deleteRecursively());
    EXPECT_FALSE(manager.savePreset("Lost"));
    EXPECT_EQ(manager.getCurrentPreset(), "Before");
    EXPECT_FALSE(user.exists());
}

TEST_F(PresetManagerDeleting, RemovesTheUserFileAndClearsTheName)
{
    addFactory("Hall.preset", 0.3f);
    addUser("Hall.preset", 0.5f);
    ASSERT_TRUE(manager.loadPreset("Hall"));
    // deletePreset does not refuse a factory name itself: isDeletable says false for "Hall" in
    // this same layout, yet the user's file goes.
    EXPECT_TRUE(manager.deletePreset("Hall"));
    EXPECT_FALSE(user.getChildFile("Hall.preset").exists());
    EXPECT_TRUE(factory.getChildFile("Hall.preset").existsAsFile()) << "factory files are never deleted";
    EXPECT_EQ(manager.getCurrentPreset(), "");
}

TEST_F(PresetManagerDeleting, MissingFileStillClearsTheName)
{
    manager.setCurrentPreset("Ghost");
    host.setPlainValue("Mix", 0.6f);
    // Nothing to delete counts as success, so a name whose file has already gone can be cleared.
    EXPECT_TRUE(manager.deletePreset("Ghost"));
    EXPECT_EQ(manager.getCurrentPreset(), "");
    EXPECT_FLOAT_EQ(mix(), 0.6f) << "deleting keeps the parameters";
}

TEST_F(PresetManagerDeleting, FolderOfThatNameIsNotRemoved)
{
    user.getChildFile("Odd.preset").createDirectory();
    manager.setCurrentPreset("Odd");
    // Unlike a missing file, a folder in the file's place is a failure, and the current name
    // stays.
    EXPECT_FALSE(manager.deletePreset("Odd"));
    EXPECT_TRUE(user.getChildFile("Odd.preset").isDirectory());
    EXPECT_EQ(manager.getCurrentPreset(), "Odd");
}

// The host reads the name for its state on its own thread while the editor loads presets.
TEST_F(PresetManagerLoading, NameCanBeReadWhileAnotherThreadLoads)
{
    addUser("First Preset.preset", 0.1f);
    addUser("Second Preset.preset", 0.2f);
    // Both are shared between the threads, hence atomic. Failures are counted on the other thread
    // and checked here after the join.
    std::atomic<bool> done{false};
    std::atomic<int> unexpected{0};
    std::thread hostThread(
        [&]
        {
            while (!done)
            {
                // Allowed are the empty name from before the first load, the two presets and the
                // name this thread sets itself. Anything else would be a string caught halfway
                // through a change.
                const auto name = manager.getCurrentPreset();
                if (name.isNotEmpty() && name != "First Preset" && name != "Second Preset" &&
                    name != "Restored")
                    ++unexpected;
                manager.setCurrentPreset("Restored");
            }
        });
    for (int i = 0; i < 200; ++i)
        manager.loadPreset(i % 2 == 0 ? "First Preset" : "Second Preset");
    // The thread runs until it sees the flag, so the flag must be set before join, or join would
    // wait forever.
    done = true;
    hostThread.join();
    EXPECT_EQ(unexpected.load(), 0);
}

TEST(PresetOutcomes, SystemErrorsNameTheirCause)
{
    using Problem = PresetOutcome::Problem;
    // The second argument of forFileError is the fallback: EIO has no reason of its own and comes
    // back as notWritten, while the other codes override it.
    const std::vector<std::tuple<int, Problem, juce::String>> cases{
        {EACCES, Problem::readOnlyFolder, "PRESET FOLDER IS READ-ONLY"},
        {EPERM, Problem::readOnlyFolder, "PRESET FOLDER IS READ-ONLY"},
        {EROFS, Problem::readOnlyFolder, "PRESET FOLDER IS READ-ONLY"},
        {ENOSPC, Problem::diskFull, "DISK FULL"},
        {EDQUOT, Problem::diskFull, "DISK FULL"},
        {ENAMETOOLONG, Problem::nameTooLong, "NAME TOO LONG (AT MOST 64 CHARACTERS)"},
        {ENOENT, Problem::folderMissing, "USER PRESET FOLDER IS MISSING"},
        {EIO, Problem::notWritten, "COULD NOT SAVE THE PRESET"},
    };
    for (const auto& [error, problem, text] : cases)
    {
        const PresetOutcome outcome{PresetOutcome::forFileError(error, Problem::notWritten)};
        EXPECT_EQ(outcome.problem, problem) << error;
        EXPECT_EQ(outcome.describe(), text) << error;
        EXPECT_FALSE(outcome) << error;
    }
    EXPECT_TRUE(PresetOutcome{});
    EXPECT_EQ(PresetOutcome{}.describe(), "");
}

TEST_F(PresetManagerSaving, ReadOnlyFolderAndUnusableNamesSayWhyAndWriteNothing)
{
    manager.setCurrentPreset("Before");
    EXPECT_EQ(manager.savePreset("   ").problem, PresetOutcome::Problem::emptyName);
    // LPT1 is a device name on Windows, and the test expects it to be refused on whatever platform
    // it runs.
    EXPECT_EQ(manager.savePreset("LPT1").problem, PresetOutcome::Problem::reservedName);
    EXPECT_EQ(
        manager.savePreset(juce::String::repeatedString("x", PresetManager::maximumNameLength + 1)).problem,
        PresetOutcome::Problem::nameTooLong);
    // The limit is inclusive: a name of exactly maximumNameLength characters is saved.
    EXPECT_TRUE(manager.savePreset(juce::String::repeatedString("x", PresetManager::maximumNameLength)));
    // The save above made the long name current. Setting it back lets the check below show that
    // the refused save left the name alone.
    manager.setCurrentPreset("Before");
    {
        ScopedReadOnlyFolder readOnly(user);
        EXPECT_EQ(manager.savePreset("Locked").problem, PresetOutcome::Problem::readOnlyFolder);
    }
    EXPECT_EQ(manager.getCurrentPreset(), "Before");
    EXPECT_EQ(manager.getUserPresets(),
              juce::StringArray{juce::String::repeatedString("x", PresetManager::maximumNameLength)});
    EXPECT_EQ(
        user.getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
        1)
        << "no temporary file left behind";
}

TEST_F(PresetManagerDeleting, OnlyAUserFileThatLoadsUnderItsNameIsDeletable)
{
    addUser("Mine.preset", 0.5f);
    addFactory("Hall.preset", 0.3f);
    addUser("Hall.preset", 0.4f);
    // A factory sub-folder is searched before the user folder, so "Shadowed" loads the factory
    // file, and deleting the user's would remove something other than what was loaded. For "Hall"
    // the user's file does load first, but the name is also a factory one.
    addFactory("Sub/Shadowed.preset", 0.3f);
    addUser("Shadowed.preset", 0.4f);
    EXPECT_TRUE(manager.isDeletable("Mine"));
    EXPECT_FALSE(manager.isDeletable("Hall")) << "a factory name";
    EXPECT_FALSE(manager.isDeletable("Shadowed")) << "loading the name reads the factory sub-folder's file";
    EXPECT_FALSE(manager.isDeletable("Nowhere"));
    EXPECT_FALSE(manager.isDeletable("../Mine"));
}

TEST_F(PresetManagerDeleting, ReadOnlyFolderKeepsTheFileAndTheName)
{
    addUser("Kept.preset", 0.5f);
    ASSERT_TRUE(manager.loadPreset("Kept"));
    {
        ScopedReadOnlyFolder readOnly(user);
        // The file is still there after the refusal, so unlike the deletion of a missing file this
        // keeps the current name.
        EXPECT_EQ(manager.deletePreset("Kept").problem, PresetOutcome::Problem::readOnlyFolder);
    }
    EXPECT_TRUE(user.getChildFile("Kept.preset").existsAsFile());
    EXPECT_EQ(manager.getCurrentPreset(), "Kept");
}

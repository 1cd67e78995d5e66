/*
 * Checks the folders the plug-in picks for presets and settings against what the Windows shell
 * reports, so the expected paths come from the system and not from fixed text. The override
 * variable for the shared documents folder is process-wide, so the tests that depend on it set it
 * through a scoped object that puts the old state back. Files made for a test go under the
 * temporary folder, in a directory named by the current time in milliseconds, and are deleted at
 * its end.
 */
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include "EditorSettings.h"
#include "PresetFolders.h"

// Where presets and the settings file live on Windows: the shell's folders for documents of all
// users and for the user's application data.
namespace
{
juce::File shellFolder(int csidl)
{
    // Zero-filled, so the text is terminated even if the call writes nothing. A failure gives an
    // empty File, which callers must rule out before comparing with it.
    wchar_t path[MAX_PATH]{};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return juce::File(juce::String(path));
}

// Sets an environment variable for one test and restores the previous state afterwards.
class ScopedEnvironment
{
  public:
    // Keeps the pointer and not a copy of the name, so the name must outlive this object. The old
    // state is read before the new value is written.
    ScopedEnvironment(const char* nameToSet, const juce::String& value) : name(nameToSet)
    {
        // Asked for the size alone, the call counts the terminator, so a variable set to empty
        // text gives 1 and one that does not exist gives 0. The string read next cannot tell these
        // two apart.
        wasSet = GetEnvironmentVariableA(name, nullptr, 0) > 0;
        previous = juce::SystemStats::getEnvironmentVariable(name, {});
        SetEnvironmentVariableW(juce::String(name).toWideCharPointer(), value.toWideCharPointer());
    }
    ~ScopedEnvironment()
    {
        // A null value deletes the variable, so one that did not exist before is gone again and
        // not left behind empty.
        SetEnvironmentVariableW(juce::String(name).toWideCharPointer(),
                                wasSet ? previous.toWideCharPointer() : nullptr);
    }

  private:
    const char* name;
    juce::String previous;
    bool wasSet = false;
};

juce::File productFolder(const juce::File& base)
{
    return base.getChildFile("Quenmark").getChildFile("Corvane");
}
} // namespace

TEST(WindowsFolders, PresetsLiveInTheCommonDocumentsFolder)
{
    ScopedEnvironment noOverride(CorvaneFolders::sharedDocumentsOverride, {});
    const auto commonDocuments = shellFolder(CSIDL_COMMON_DOCUMENTS);
    ASSERT_NE(commonDocuments, juce::File());
    EXPECT_EQ(CorvaneFolders::sharedDocuments(), commonDocuments);

    const auto folders = PresetFolders::locate();
    EXPECT_EQ(folders.factory, productFolder(commonDocuments).getChildFile("Factory Presets"));
    EXPECT_EQ(folders.user, productFolder(commonDocuments).getChildFile("User Presets"));
    EXPECT_TRUE(folders.user.isDirectory()) << "the user folder is made where every user can write";
    // Holds only on a machine where nothing else has put factory presets in the common documents
    // folder.
    EXPECT_FALSE(folders.factory.exists()) << "the plug-in never makes the factory folder";
}

TEST(WindowsFolders, OverrideCountsOnlyAsADriveOrNetworkPath)
{
    const auto scratch =
        juce::File::getSpecialLocation(juce::File::tempDirectory)
            .getChildFile("corvane-folders-" + juce::String(juce::Time::currentTimeMillis()));
    ASSERT_TRUE(scratch.createDirectory());
    const auto commonDocuments = shellFolder(CSIDL_COMMON_DOCUMENTS);

    // Forward slashes are accepted and come out as backslashes. A path with three leading
    // separators, a relative one, one without a drive and a bare drive letter all fall back to the
    // shell's folder.
    const struct
    {
        juce::String value;
        juce::File expected;
    } cases[] = {
        {scratch.getFullPathName(), scratch},
        {scratch.getFullPathName().replaceCharacter('\\', '/'), scratch},
        {"\\\\server\\share\\documents", juce::File("\\\\server\\share\\documents")},
        {"//server/share", juce::File("\\\\server\\share")},
        {"\\\\\\three-separators", commonDocuments},
        {"relative\\folder", commonDocuments},
        {"\\no-drive", commonDocuments},
        {"C:", commonDocuments},
    };
    for (const auto& c : cases)
    {
        // Lives for one pass of the loop, so each case starts from the original environment.
        ScopedEnvironment override(CorvaneFolders::sharedDocumentsOverride, c.value);
        EXPECT_EQ(CorvaneFolders::sharedDocuments(), c.expected) << c.value;
    }
    {
        ScopedEnvironment override(CorvaneFolders::sharedDocumentsOverride, scratch.getFullPathName());
        const auto folders = PresetFolders::locate();
        EXPECT_EQ(folders.user, productFolder(scratch).getChildFile("User Presets"));
        EXPECT_TRUE(folders.user.isDirectory());
    }
    scratch.deleteRecursively();
}

TEST(WindowsFolders, SettingsFileLivesInTheUsersApplicationData)
{
    const auto appData = shellFolder(CSIDL_APPDATA);
    ASSERT_NE(appData, juce::File());
    EXPECT_EQ(EditorSettings::defaultFile(), productFolder(appData).getChildFile("Corvane.settings"));
    EXPECT_EQ(CorvaneFolders::userConfig(), appData);
}

TEST(WindowsFolders, SettingsWidthSurvivesClosingAndOpening)
{
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("corvane-settings-" + juce::String(juce::Time::currentTimeMillis()))
                          .getChildFile("Corvane.settings");
    {
        // The inner scope destroys this object before the file is examined, so the width has to be
        // on disk by then at the latest. The file's folder does not exist beforehand.
        EditorSettings settings(file);
        EXPECT_EQ(settings.getWidth(), EditorSettings::defaultWidth);
        settings.setWidth(800);
    }
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_TRUE(file.loadFileAsString().contains("800.0")) << file.loadFileAsString();
    // A new object has nothing but the file to take the width from.
    EXPECT_EQ(EditorSettings(file).getWidth(), 800);
    file.getParentDirectory().deleteRecursively();
}

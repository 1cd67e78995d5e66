/*
 * Checks which preset folders are chosen for a given state of the disk and the environment
 * variables. A shared user folder is taken only if it is a folder and can be written to, otherwise
 * the per-user one serves. For factory presets the order is reversed: an existing per-user folder
 * beats the shared one. Each test first arranges folders or variables through the scoped
 * environment and then asks again, since the answer depends on what exists at the time of the
 * call.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "EditorSettings.h"
#include "ParameterTreeHost.h"
#include "PresetManager.h"
#include "tests/presets/PresetTestSupport.h"

namespace
{
class PresetFolders_ : public ::testing::Test
{
  protected:
    ScopedPresetEnvironment environment;
};
using PresetFolderChoice = PresetFolders_;
} // namespace

TEST_F(PresetFolderChoice, UserPresetsGoToTheDataFolderWhenNoSharedFolderWasMade)
{
    const auto folders = PresetFolders::locate();
    EXPECT_EQ(folders.user, environment.perUserUser());
    EXPECT_EQ(folders.user.getFullPathName(),
              environment.dataHome.getFullPathName() + "/Quenmark/Corvane/User Presets");
    // The factory path is returned even though nothing here has created that folder.
    EXPECT_EQ(folders.factory, environment.sharedFactory());
}

TEST_F(PresetFolderChoice, ManagerCreatesThePerUserFolderAndNothingInTheSharedOne)
{
    ParameterTreeHost host;
    // Constructing the manager is enough to create the per-user folder; no save is needed.
    PresetManager manager(host.getValueTreeState());
    EXPECT_TRUE(environment.perUserUser().isDirectory());
    EXPECT_TRUE(filesBelow(environment.sharedDocuments).empty());
    EXPECT_EQ(manager.getFolders().user, environment.perUserUser());
}

TEST_F(PresetFolderChoice, WritableSharedUserFolderIsUsedWhereItExists)
{
    ASSERT_TRUE(environment.sharedUser().createDirectory());
    EXPECT_EQ(PresetFolders::locate().user, environment.sharedUser());
}

TEST_F(PresetFolderChoice, ReadOnlySharedUserFolderIsPassedOver)
{
    // Permission bits do not stop the superuser, so the folder would count as writable and the
    // expectation would fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser can write into read-only folders";
    ASSERT_TRUE(environment.sharedUser().createDirectory());
    ASSERT_TRUE(environment.sharedUser().setReadOnly(true));
    EXPECT_EQ(PresetFolders::locate().user, environment.perUserUser());
}

TEST_F(PresetFolderChoice, SharedUserPathThatIsNotAFolderIsPassedOver)
{
    writeFile(environment.sharedUser(), "a file where the folder should be");
    EXPECT_EQ(PresetFolders::locate().user, environment.perUserUser());
}

TEST_F(PresetFolderChoice, PerUserFactoryFolderWinsWhenAPerUserInstallMadeIt)
{
    ASSERT_TRUE(environment.sharedFactory().createDirectory());
    // Asked twice on purpose: the shared folder is chosen until the per-user one exists, which
    // then wins although both are present.
    EXPECT_EQ(PresetFolders::locate().factory, environment.sharedFactory());
    ASSERT_TRUE(environment.perUserFactory().createDirectory());
    EXPECT_EQ(PresetFolders::locate().factory, environment.perUserFactory());
}

TEST_F(PresetFolderChoice, RelativeOrEmptyXdgValuesFallBackToTheHomeFolder)
{
    // The XDG rules make a relative path invalid and treat an empty value as unset, so both lead
    // to the defaults below the home folder.
    for (const char* value : {"relative/data", ""})
    {
        environment.set("XDG_DATA_HOME", juce::String(value));
        environment.set("XDG_CONFIG_HOME", juce::String(value));
        EXPECT_EQ(CorvaneFolders::userData(), environment.home.getChildFile(".local/share")) << value;
        EXPECT_EQ(CorvaneFolders::userConfig(), environment.home.getChildFile(".config")) << value;
        EXPECT_EQ(PresetFolders::locate().user,
                  environment.home.getChildFile(".local/share/Quenmark/Corvane/User Presets"));
    }
}

TEST_F(PresetFolderChoice, SharedDocumentsAreTheFrameworkFolderWithoutAnOverride)
{
    // A relative override is ignored like an unset one.
    environment.set(CorvaneFolders::sharedDocumentsOverride, juce::String("not/absolute"));
    // Only compared, never looked at: no test reaches into the real shared folder.
    EXPECT_EQ(CorvaneFolders::sharedDocuments(),
              juce::File::getSpecialLocation(juce::File::commonDocumentsDirectory));
    EXPECT_EQ(CorvaneFolders::productFolderIn(CorvaneFolders::sharedDocuments()).getFullPathName(),
              juce::File::getSpecialLocation(juce::File::commonDocumentsDirectory).getFullPathName() +
                  "/Quenmark/Corvane");
}

/*
 * Checks where the editor width and the standalone app's settings are stored, and how the width
 * survives closing and reopening. The fixture gives each test its own environment, whose folders
 * and XDG_CONFIG_HOME steer the paths that EditorSettings computes. The width tests use
 * short-lived EditorSettings objects: one takes a change and writes it as it goes out of scope,
 * and a new one shows what is read back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "EditorSettings.h"
#include "tests/presets/PresetTestSupport.h"

namespace
{
class Settings : public ::testing::Test
{
  protected:
    juce::File expectedFile() const
    {
        return environment.configHome.getChildFile("Quenmark")
            .getChildFile("Corvane")
            .getChildFile("Corvane.settings");
    }

    ScopedPresetEnvironment environment;
};
} // namespace

TEST_F(Settings, FileLivesInTheXdgConfigFolder)
{
    EXPECT_EQ(EditorSettings::defaultFile(), expectedFile());
    EXPECT_EQ(EditorSettings().getFile(), expectedFile());
    // An empty value counts as unset, so the path must fall back to .config under the home folder.
    environment.set("XDG_CONFIG_HOME", juce::String());
    EXPECT_EQ(EditorSettings::defaultFile(),
              environment.home.getChildFile(".config/Quenmark/Corvane/Corvane.settings"));
}

TEST_F(Settings, TheStandaloneAppKeepsItsSettingsBesideThePlugInsInTheXdgConfigFolder)
{
    struct Case
    {
        const char* what;
        // Deferred until its case is reached: emptying the variable while the table is built would
        // spoil the first case.
        std::function<void()> prepare;
        juce::File folder;
    };
    const std::vector<Case> cases{
        {"XDG_CONFIG_HOME set", [] {}, environment.configHome.getChildFile("Quenmark/Corvane")},
        {"XDG_CONFIG_HOME unset", [this] { environment.set("XDG_CONFIG_HOME", juce::String()); },
         environment.home.getChildFile(".config/Quenmark/Corvane")},
    };
    // Order matters: the second case leaves XDG_CONFIG_HOME empty, so the check after the loop
    // looks under the .config folder then in use.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.prepare();
        const auto options = EditorSettings::standaloneAppOptions();
        EXPECT_EQ(options.getDefaultFile(), c.folder.getChildFile("Corvane Standalone.settings"));
        EXPECT_EQ(options.getDefaultFile().getParentDirectory(),
                  EditorSettings::defaultFile().getParentDirectory());
        // What the app's settings object opens and writes.
        juce::ApplicationProperties properties;
        // The options must be in place before getUserSettings(), which creates the properties
        // object from them.
        properties.setStorageParameters(options);
        properties.getUserSettings()->setValue("audioSetup", "probe");
        EXPECT_TRUE(properties.getUserSettings()->saveIfNeeded());
        EXPECT_TRUE(c.folder.getChildFile("Corvane Standalone.settings").existsAsFile());
    }
    EXPECT_FALSE(environment.home.getChildFile(".config/Corvane.settings").exists());
}

TEST_F(Settings, MissingFileGivesTheDefaultWidthAndIsNotCreatedByReading)
{
    {
        // The inner scope closes the settings before the check, so a write on closing would be
        // noticed too.
        EditorSettings settings;
        EXPECT_EQ(settings.getWidth(), 1018);
    }
    EXPECT_FALSE(expectedFile().exists());
}

TEST_F(Settings, WidthIsWrittenAsAFloatingPointValueWhenTheSettingsClose)
{
    {
        EditorSettings settings;
        settings.setWidth(800);
        EXPECT_FALSE(expectedFile().exists()) << "written when closed, not at once";
    }
    const auto xml = juce::parseXML(expectedFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "PROPERTIES");
    const auto* value = xml->getChildByName("VALUE");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getStringAttribute("name"), "width");
    EXPECT_EQ(value->getStringAttribute("val"), "800.0");

    EXPECT_EQ(EditorSettings().getWidth(), 800);
}

TEST_F(Settings, StoredTextsReadAsTheirLeadingInteger)
{
    // The fraction is cut, not rounded: 1200.9 gives 1200. Names are case-sensitive, so "Width" is
    // ignored, and a missing name or unreadable text gives the default 1018.
    const std::vector<std::pair<juce::String, int>> cases{
        {"<PROPERTIES><VALUE name=\"width\" val=\"800.0\"/></PROPERTIES>", 800},
        {"<PROPERTIES><VALUE name=\"width\" val=\"1200.9\"/></PROPERTIES>", 1200},
        {"<PROPERTIES><VALUE name=\"width\" val=\"640\"/></PROPERTIES>", 640},
        {"<PROPERTIES><VALUE name=\"Width\" val=\"640\"/></PROPERTIES>", 1018},
        {"<PROPERTIES><VALUE name=\"height\" val=\"640\"/></PROPERTIES>", 1018},
        {"<PROPERTIES>", 1018},
        {"not a settings file", 1018},
    };
    for (const auto& [content, expected] : cases)
    {
        writeFile(expectedFile(), content);
        EXPECT_EQ(EditorSettings().getWidth(), expected) << content;
    }
}

TEST_F(Settings, UnwritableFolderForgetsTheWidthQuietly)
{
    // A plain file under the folder's name makes creating the folder impossible, whatever the
    // user's permissions.
    writeFile(environment.configHome.getChildFile("Quenmark"), "a file where the folder should be");
    {
        EditorSettings settings;
        settings.setWidth(900);
        EXPECT_FALSE(settings.save());
    }
    EXPECT_EQ(EditorSettings().getWidth(), 1018);
}

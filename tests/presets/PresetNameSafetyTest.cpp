/*
 * Checks that a preset name cannot act as a path. Two tests feed the same list of bad names in by
 * different routes: straight into the manager's calls, and through the processor's saved state as
 * a host project would. Both plant decoys first, record the content of the scratch tree, make the
 * save, load and delete calls that have to be refused, then compare. A decoy that was read shows
 * up in the parameter values, and one that was changed or removed shows up in the recorded tree.
 */
#include <gtest/gtest.h>

#include "ParameterTreeHost.h"
#include "PluginProcessor.h"
#include "PresetFiles.h"
#include "PresetManager.h"
#include "tests/presets/PresetTestSupport.h"

namespace
{
// Names that must never reach the file system, with decoy presets planted wherever the name would
// lead if it were used as a path, so that reading one would show in the parameters.
class PresetNameSafety : public ::testing::Test
{
  protected:
    PresetNameSafety()
        : factory(environment.perUserFactory()), user(environment.perUserUser()),
          manager(host.getValueTreeState(), PresetFolders{factory, user})
    {
        factory.createDirectory();
    }

    // Covers parent steps, absolute and home paths, backslashes, leading and trailing dots, a
    // drive colon, control characters (0x7f and 0x85 included) and Windows device names. Windows
    // reserves those device names in any case and also with an extension, hence "nul" and
    // "aux.bak".
    std::vector<juce::String> unsafeNames() const
    {
        // The absolute name has to point into the scratch tree, or its decoy could not be planted.
        const auto root = environment.root.getFullPathName();
        return {"",
                "..",
                "../Escaped",
                "../../../Escaped",
                "Bank/../../Escaped",
                "sub/Escaped",
                root + "/Absolute",
                "..\\Escaped",
                "back\\slash",
                ".hidden",
                ".",
                "~",
                "~/Home Victim",
                "Name..",
                "C:Drive",
                "tab\tname",
                "line\nbreak",
                "carriage\rreturn",
                juce::String::charToString(0x07) + "bell",
                juce::String("delete") + juce::String::charToString(0x7f),
                juce::String("c1 control") + juce::String::charToString(0x85),
                "CON",
                "nul",
                "Com1",
                "lpt9",
                "aux.bak",
                "PRN "};
    }

    // Where a naive folder.getChildFile(name + ".preset") would land for each unsafe name.
    void plantDecoys()
    {
        for (const auto& name : unsafeNames())
            for (const auto& folder : {factory, user})
            {
                // For example, "../Escaped" lands beside the preset folder, and "~/Home Victim"
                // lands in the scratch home because HOME points there.
                const auto target = folder.getChildFile(name + ".preset");
                // The first condition keeps the test from writing outside the scratch tree. The
                // second skips names that stay directly in the folder, such as "CON", since a file
                // there would not show that a path was followed.
                if (target.isAChildOf(environment.root) && target.getParentDirectory() != folder)
                    writeFile(target, presetXml(distinctValues(0.99f)));
            }
    }

    // Declaration order matters: the environment must exist before the folders are derived from
    // it, and the host and folders before the manager that is built on them.
    ScopedPresetEnvironment environment;
    const juce::File factory, user;
    ParameterTreeHost host;
    PresetManager manager;
};

} // namespace

// "Console", "Nullify" and "COM10" begin like device names without being one, so a check by prefix
// alone would fail here.
TEST_F(PresetNameSafety, AcceptsTheNamesTheSaveDialogCanProduce)
{
    // A name of only spaces is safe as a file name but refused as a preset name (see PresetManagerTest).
    const std::vector<juce::String> names{"Hall A",
                                          " Spaced ",
                                          "Room-2_b",
                                          "x",
                                          "INITIALIZE",
                                          "a.b",
                                          "Console",
                                          "Nullify",
                                          "COM10",
                                          juce::CharPointer_UTF8("\xc3\x9c"
                                                                 "n"
                                                                 "\xc3\xaf"
                                                                 "code Plate")};
    for (const auto& name : names)
    {
        EXPECT_TRUE(PresetFiles::isSafeName(name)) << name;
        // Each name is saved, loaded and deleted before the next, so no file from an earlier name
        // can make a later check pass.
        ASSERT_TRUE(manager.savePreset(name)) << name;
        // Saved under the name without the spaces around it.
        EXPECT_TRUE(user.getChildFile(name.trim() + ".preset").existsAsFile()) << name;
        EXPECT_TRUE(manager.loadPreset(name.trim())) << name;
        EXPECT_TRUE(manager.deletePreset(name.trim())) << name;
    }
}

TEST_F(PresetNameSafety, UnsafeNamesNeverReachTheFileSystem)
{
    plantDecoys();
    ASSERT_FALSE(filesBelow(environment.root).empty());
    // The decoys carry a Mix of 0.99, so with 0.25 set here a decoy that got loaded changes the
    // values compared below.
    host.setPlainValue("Mix", 0.25f);
    const auto parametersBefore = parameterValues(host.getValueTreeState());
    const auto filesBefore = filesBelow(environment.root);

    for (const auto& name : unsafeNames())
    {
        EXPECT_FALSE(PresetFiles::isSafeName(name)) << name;
        // Set again for each name, so that a refused call which still changed the current preset
        // is reported against the name that caused it.
        manager.setCurrentPreset("Kept");
        EXPECT_FALSE(manager.savePreset(name)) << name;
        EXPECT_FALSE(manager.loadPreset(name)) << name;
        EXPECT_FALSE(manager.deletePreset(name)) << name;
        EXPECT_EQ(manager.getCurrentPreset(), "Kept") << name;
        EXPECT_EQ(parameterValues(host.getValueTreeState()), parametersBefore) << name;
    }
    // Compared once, after all names: paths and contents must both match, so a new, rewritten or
    // deleted file fails it.
    EXPECT_EQ(filesBelow(environment.root), filesBefore);
}

TEST_F(PresetNameSafety, UnloadableFilesAreNotListed)
{
    // Written directly, because savePreset would refuse the first two names.
    writeFile(user.getChildFile(".hidden.preset"), presetXml(distinctValues(0.5f)));
    writeFile(user.getChildFile("Tab\tName.preset"), presetXml(distinctValues(0.5f)));
    writeFile(user.getChildFile("Fine.preset"), presetXml(distinctValues(0.5f)));
    EXPECT_EQ(manager.getUserPresets(), juce::StringArray{"Fine"});
}

// A host project can carry any text as the preset name; the editor later saves or deletes with it.
TEST_F(PresetNameSafety, NamesRestoredFromAHostProjectStayInsideTheFolders)
{
    // The processor holds its impulse-response bank by value: far too big for the stack.
    const auto owner = std::make_unique<AudioPluginAudioProcessor>();
    auto& processor = *owner;
    auto& restoredManager = processor.getPresetManager();
    // Stops the test before any save or delete if the processor did not pick up the scratch
    // folders from the environment.
    ASSERT_EQ(restoredManager.getFolders().user, user);
    ASSERT_EQ(restoredManager.getFolders().factory, factory);
    plantDecoys();
    const auto filesBefore = filesBelow(environment.root);

    for (const auto& name : unsafeNames())
    {
        // The state holds just the name and no parameter values, packed in the binary form that
        // setStateInformation receives from a host.
        juce::ValueTree tree(Parameters::treeType);
        tree.setProperty(PresetFiles::presetNameProperty, name, nullptr);
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary(*tree.createXml(), chunk);
        processor.setStateInformation(chunk.getData(), (int)chunk.getSize());
        // If the name were altered on restoring, the calls below would test some other text, so
        // this ends the test.
        ASSERT_EQ(restoredManager.getCurrentPreset(), name) << "the name is kept as text";

        // Taken after the restore, which may itself set parameters, so that only the three refused
        // calls are measured.
        const auto before = parameterValues(processor.getValueTreeState());
        EXPECT_FALSE(restoredManager.savePreset(restoredManager.getCurrentPreset())) << name;
        EXPECT_FALSE(restoredManager.loadPreset(restoredManager.getCurrentPreset())) << name;
        EXPECT_FALSE(restoredManager.deletePreset(restoredManager.getCurrentPreset())) << name;
        EXPECT_EQ(parameterValues(processor.getValueTreeState()), before) << name;
    }
    EXPECT_EQ(filesBelow(environment.root), filesBefore);
}

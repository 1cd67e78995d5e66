/*
 * Checks the factory presets in the source tree against the design table they stand for. The
 * parameterised tests load each one through a PresetManager, compare the resulting parameters with
 * the design, then save it again under another name and compare the bytes. The fixture reads the
 * real factory folder but saves into a scratch user folder, so no run changes the files under
 * test. Loading has to come before saving, because a save writes whatever sound the parameter tree
 * holds. The two plain tests then look at the set as a whole: its file names, its coverage and its
 * defaults.
 */
#include <gtest/gtest.h>

#include <set>

#include "ParameterTreeHost.h"
#include "PresetManager.h"
#include "tests/presets/PresetTestSupport.h"
#include "tools/factory-presets/FactoryPresetDesigns.h"

namespace
{
const juce::File factoryFolder = juce::File(CORVANE_SOURCE_DIR).getChildFile("presets/factory");

// The files are loaded and re-saved through the plug-in's own code; a factory preset must come
// back byte for byte, proving that it is exactly what the plug-in writes.
class PresetFactoryFiles : public ::testing::TestWithParam<FactoryPresetDesign>
{
  protected:
    // Members are built in declaration order: the scratch root has to exist before a path is taken
    // from it, and the manager needs the host's tree. Destruction runs backwards, so the manager
    // goes before the tree it was given.
    PresetFactoryFiles()
        : user(environment.root.getChildFile("user")),
          manager(host.getValueTreeState(), PresetFolders{factoryFolder, user})
    {
    }

    ScopedPresetEnvironment environment;
    const juce::File user;
    ParameterTreeHost host;
    PresetManager manager;
};

// GoogleTest accepts only letters, digits and underscores in such a name, and needs each to be
// unique. "Room 2" becomes "Room2", so two designs that differ only in spaces or punctuation would
// collide.
std::string testNameOf(const ::testing::TestParamInfo<FactoryPresetDesign>& info)
{
    return juce::String(info.param.name)
        .retainCharacters("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
        .toStdString();
}
} // namespace

TEST_P(PresetFactoryFiles, LoadsEveryParameterInRangeAsDesigned)
{
    const auto& design = GetParam();
    ASSERT_TRUE(factoryFolder.getChildFile(juce::String(design.name) + ".preset").existsAsFile());
    ASSERT_TRUE(manager.loadPreset(design.name));
    EXPECT_EQ(manager.getCurrentPreset(), design.name);

    const auto xml = juce::parseXML(factoryFolder.getChildFile(juce::String(design.name) + ".preset"));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "op");
    EXPECT_FALSE(xml->hasAttribute("presetName"));

    // Comparing sorted lists finds a missing, a repeated and an unknown ID in one step, whatever
    // order the file uses.
    EXPECT_EQ(sortedParameterIds(*xml), allParameterIdsSorted()) << "one PARAM per parameter";
    const auto designed = valuesOf(design);
    auto& state = host.getValueTreeState();
    for (auto* child : xml->getChildWithTagNameIterator("PARAM"))
    {
        const auto id = child->getStringAttribute("id");
        const auto index = ParameterIds::registrationOrder.indexOf(id);
        // An unknown ID gives -1, which the cast below would turn into a huge index.
        ASSERT_GE(index, 0) << id;
        const auto expected = designed[(size_t)index];
        const auto range = state.getParameter(id)->getNormalisableRange();
        const auto stored = (float)child->getDoubleAttribute("value");
        EXPECT_GE(stored, range.start) << id;
        EXPECT_LE(stored, range.end) << id;
        const auto loaded = host.getPlainValue(id);
        // Values pass once through the range's normalisation; a skewed range moves them by a few
        // units in the last place of a float.
        EXPECT_NEAR(loaded, expected, std::abs(expected) * 1e-5f + 1e-5f) << id;
    }
}

TEST_P(PresetFactoryFiles, ResavingReproducesTheFileExactly)
{
    const auto& design = GetParam();
    // Saved as a user preset of another name: a factory preset's own name is kept for it.
    const auto copyName = juce::String(design.name) + " copy";
    ASSERT_TRUE(manager.loadPreset(design.name));
    ASSERT_TRUE(manager.savePreset(copyName));
    juce::MemoryBlock original, resaved;
    ASSERT_TRUE(factoryFolder.getChildFile(juce::String(design.name) + ".preset").loadFileAsData(original));
    ASSERT_TRUE(user.getChildFile(copyName + ".preset").loadFileAsData(resaved));
    EXPECT_EQ(resaved, original) << resaved.toString();
}

INSTANTIATE_TEST_SUITE_P(PresetFactoryDesigns, PresetFactoryFiles, ::testing::ValuesIn(factoryPresetDesigns),
                         testNameOf);

TEST(PresetFactorySet, FolderHoldsExactlyTheDesignedPresets)
{
    std::set<juce::String> designed, found;
    for (const auto& design : factoryPresetDesigns)
        designed.insert(design.name);
    // Folders and sub-folders are included, so stray entries count too: "notes.txt" keeps its full
    // name, as it has no ".preset" to cut, and matches no design.
    for (const auto& file : factoryFolder.findChildFiles(juce::File::findFilesAndDirectories, true, "*"))
        found.insert(file.getRelativePathFrom(factoryFolder).upToLastOccurrenceOf(".preset", false, false));
    EXPECT_EQ(found, designed);
}

TEST(PresetFactorySet, CoversEveryPlateAndTimeAndInitializeIsTheDefaults)
{
    std::set<int> plates, times;
    int musicalPresets = 0;
    for (const auto& design : factoryPresetDesigns)
    {
        plates.insert((int)design.plate);
        times.insert((int)design.time);
        musicalPresets += juce::String(design.name) != "INITIALIZE";
    }
    // Sets drop repeats, so equality means that each index is used at least once and none lies
    // outside the list.
    EXPECT_EQ(plates, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(times, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_GE(musicalPresets, 12);

    ParameterTreeHost host;
    const auto defaults = defaultValues(host.getValueTreeState());
    const auto initialize = valuesOf(factoryPresetDesigns.front());
    ASSERT_STREQ(factoryPresetDesigns.front().name, "INITIALIZE");
    for (int i = 0; i < ParameterIds::registrationOrder.size(); ++i)
        EXPECT_FLOAT_EQ(initialize[(size_t)i], defaults.at(ParameterIds::registrationOrder[i]))
            << ParameterIds::registrationOrder[i];
}

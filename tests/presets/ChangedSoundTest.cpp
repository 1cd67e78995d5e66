// The changed-sound mark's comparison: the live sound against what the current preset's file
// stores, whoever set the values and the name.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include "PluginProcessor.h"
#include "tests/presets/PresetTestSupport.h"

namespace
{
using ChangedSound = ScratchPresetManager;
} // namespace

// The steps form one sequence: each starts from the values, name and files the previous one left,
// so moving or removing a step changes what later ones compare.
TEST_F(ChangedSound, IsTheComparisonWithTheCurrentPresetsFileWhateverSetTheValuesOrTheName)
{
    // Later steps rely on this file holding Width 1.5, Drive 20 and Mix 0.5, the values they set
    // by hand to return to it.
    addUser("Base.preset", distinctValues(0.5f));
    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool modified;
    };
    // For example, "Other" is saved with Width 0.2 and then Mix moves to 0.1. Naming "Base"
    // without loading it reads as changed, and setting Width 1.5 and Mix 0.5 clears the mark. That
    // same Width differs from its default of 1.0, so "INITIALIZE" reads as changed again. Bypass
    // stays on from its step onwards and must not count.
    const std::vector<Step> steps{
        {"a fresh instance: no name, every default", [] {}, false},
        {"a value changed with no name: compared with the defaults",
         [&] { host.setPlainValue("Width", 1.5f); }, true},
        {"the value set back to its default", [&] { host.setPlainValue("Width", 1.0f); }, false},
        {"loaded", [&] { ASSERT_TRUE(manager.loadPreset("Base")); }, false},
        {"bypass switched", [&] { host.setPlainValue("Bypass", 1.0f); }, false},
        {"a value changed", [&] { host.setPlainValue("Drive", 33.0f); }, true},
        {"the value changed back", [&] { host.setPlainValue("Drive", 20.0f); }, false},
        {"changed again", [&] { host.setPlainValue("Width", 0.2f); }, true},
        {"saved", [&] { ASSERT_TRUE(manager.savePreset("Other")); }, false},
        {"changed after the save", [&] { host.setPlainValue("Mix", 0.1f); }, true},
        {"a restored name whose file holds another sound", [&] { manager.setCurrentPreset("Base"); }, true},
        {"values alone set to the named preset's",
         [&]
         {
             host.setPlainValue("Width", 1.5f);
             host.setPlainValue("Mix", 0.5f);
         },
         false},
        {"a name with no file anywhere: nothing to compare with",
         [&] { manager.setCurrentPreset("Elsewhere"); }, false},
        {"INITIALIZE with no file: the defaults", [&] { manager.setCurrentPreset("INITIALIZE"); }, true},
        {"deleted: no name", [&] { ASSERT_TRUE(manager.deletePreset("Other")); }, true},
    };
    for (const auto& step : steps)
    {
        // A failed ASSERT inside a step leaves only its lambda, so the comparison below still runs
        // and names the step.
        step.act();
        EXPECT_EQ(manager.isModified(), step.modified) << step.what;
    }
}

// Whatever a file holds, loading it leaves the sound its file stores: values beyond the range,
// between steps, missing, unusable or written to more digits than a float keeps all compare as
// the parameters hold them. One value moved afterwards is a change.
TEST_F(ChangedSound, APresetJustLoadedIsUnchangedWhateverItsFileHolds)
{
    const std::vector<std::pair<const char*, std::map<juce::String, juce::String>>> files{
        {"every value", distinctValues(0.25f)},
        {"values beyond the range",
         {{"Mix", "3"}, {"Width", "-1"}, {"Pre Delay", "900"}, {"Lowpass", "1e9"}}},
        {"values between steps", {{"Plate", "2.4"}, {"Time", "4.6"}, {"Modulate", "0.7"}}},
        {"long decimals", {{"Pre Delay", "2.799999237060547"}, {"Mix", "0.300000011920929"}}},
        {"unusable and missing values", {{"Mix", "lots"}, {"Drive", "nan"}}},
        {"nothing at all", {}},
    };
    for (const auto& [what, values] : files)
    {
        SCOPED_TRACE(what);
        // Moved away first so that the load has to put them back. A file that names neither, such
        // as the empty one, passes only if loading resets the parameters it leaves out.
        host.setPlainValue("Mix", 0.9f);
        host.setPlainValue("Highpass", 600.0f);
        // Each pass overwrites the same file, so the preset's name stays the same while its
        // content changes.
        addUser("Odd.preset", values);
        ASSERT_TRUE(manager.loadPreset("Odd"));
        EXPECT_FALSE(manager.isModified());
        // Must be a value that none of the files above leads to, or the move would not be a
        // change.
        host.setPlainValue("Output Gain", 7.0f);
        EXPECT_TRUE(manager.isModified());
    }
}

TEST_F(ChangedSound, EveryFactoryPresetLoadsUnchanged)
{
    // The presets from the source tree are copied into the fixture's factory folder, so the test
    // covers the files themselves and not a sample.
    const juce::File shipped(juce::String(CORVANE_SOURCE_DIR) + "/presets/factory");
    ASSERT_TRUE(shipped.copyDirectoryTo(factory));
    auto names = manager.getFactoryPresets();
    names.add("INITIALIZE");
    // Guards against an empty or partly copied folder, with which the loop would pass after
    // checking next to nothing.
    ASSERT_GT(names.size(), 10);
    for (const auto& name : names)
    {
        SCOPED_TRACE(name);
        // Moved before each load so that a load that did nothing would show up as a change.
        host.setPlainValue("Time", 6.0f);
        ASSERT_TRUE(manager.loadPreset(name));
        EXPECT_FALSE(manager.isModified());
    }
    // Relies on "INITIALIZE" being added last: the loop ends with it loaded, so the live sound is
    // what that file gave. Bypass is left out on both sides, as it is no part of the sound.
    EXPECT_FALSE(PresetSound::differ(PresetSound::current(host.getValueTreeState(), {"Bypass"}),
                                     PresetSound::defaults(host.getValueTreeState(), {"Bypass"})))
        << "the INITIALIZE file holds the defaults";
}

// No parameter moves after the load; only the file does. Each new answer must therefore come from
// the file as it now stands, not from a copy kept at load time.
TEST_F(ChangedSound, AFileChangedOutsideIsComparedAnew)
{
    addUser("Shared.preset", distinctValues(0.5f));
    ASSERT_TRUE(manager.loadPreset("Shared"));
    ASSERT_FALSE(manager.isModified());
    addUser("Shared.preset", distinctValues(0.75f)); // another window saved over it
    EXPECT_TRUE(manager.isModified());
    ASSERT_TRUE(user.getChildFile("Shared.preset").deleteFile());
    EXPECT_FALSE(manager.isModified()) << "no file: nothing to compare with";
    addUser("Shared.preset", distinctValues(0.5f));
    EXPECT_FALSE(manager.isModified()) << "back as it was when loaded";
    addUser("Shared.preset", distinctValues(0.25f));
    EXPECT_TRUE(manager.isModified());
}

// The processor's own state restore: the mark follows from the comparison, so a project reopened
// with a changed sound shows the change, and one reopened unchanged does not.
TEST(ChangedSoundAfterARestore, FollowsTheRestoredValuesAgainstTheNamedPreset)
{
    // Declared first so that it exists before any processor is built and outlives them all.
    ScopedPresetEnvironment environment;
    const auto factory = environment.perUserFactory();
    writeFile(factory.getChildFile("Lo-Fi Plate.preset"), presetXml(distinctValues(0.35f)));
    const auto session = std::make_unique<AudioPluginAudioProcessor>();
    auto& presets = session->getPresetManager();
    ASSERT_TRUE(presets.loadPreset("Lo-Fi Plate"));
    // Both chunks come from one session and name the same preset, so they differ only by the
    // change to Mix.
    juce::MemoryBlock unchanged, changed;
    session->getStateInformation(unchanged);
    auto* mix = session->getValueTreeState().getParameter("Mix");
    // This call takes the normalised 0 to 1 value, unlike the plain values that the fixture's
    // tests set.
    mix->setValueNotifyingHost(0.8f);
    session->getStateInformation(changed);

    // The rows point at the blocks because an initializer list needs one tuple type and would
    // otherwise copy them.
    for (const auto& [what, chunk, modified] : {std::tuple{"reopened unchanged", &unchanged, false},
                                                std::tuple{"reopened changed", &changed, true}})
    {
        SCOPED_TRACE(what);
        // A new processor for each row, so the mark can only come from the restored chunk and the
        // file on disk.
        const auto reopened = std::make_unique<AudioPluginAudioProcessor>();
        reopened->setStateInformation(chunk->getData(), (int)chunk->getSize());
        EXPECT_EQ(reopened->getPresetManager().getCurrentPreset(), "Lo-Fi Plate");
        EXPECT_EQ(reopened->getPresetManager().isModified(), modified);
    }
}

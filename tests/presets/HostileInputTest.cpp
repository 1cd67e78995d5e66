// The table of hostile inputs through the readers inside the plug-in: the host's state chunk, a
// preset chosen in the editor's preset bar, and the settings file the editor opens. The built
// VST3 module and corvane-render run the same table in their own tests.
#include <gtest/gtest.h>

#include <cmath>

#include "PresetManager.h"
#include "editor/EditorTestSupport.h"
#include "presets/HostileInputs.h"
#include "support/ProcessorHarness.h"

namespace HostileInProcess
{
constexpr double secondInMs = 1000.0;

// Measures elapsed time, not processor time, so waiting on a blocked read counts too. It cannot
// interrupt the action: one that never returns hangs the test instead of failing the limit.
template <typename Action> double millisecondsFor(Action&& action)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    action();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

// Starts from the defaults and overlays the values the case states. An entry without a value stays
// at its default: for "word for a value", Mix keeps its default and Width becomes 0.5.
std::map<juce::String, float> expectedAfterApplying(const HostileInputs::Case& c,
                                                    const juce::AudioProcessorValueTreeState& state)
{
    auto expected = defaultValues(state);
    for (const auto& [id, value] : c.values)
        if (value.has_value())
            expected[id] = *value;
    return expected;
}

void expectFiniteParameters(const juce::AudioProcessorValueTreeState& state, const char* label)
{
    for (const auto& [id, value] : parameterValues(state))
        EXPECT_TRUE(std::isfinite(value)) << label << ": " << id;
}

// Only the expected ids are visited, and at() throws for a missing one, so a parameter that has
// disappeared fails the test instead of reading as 0.
void expectValues(const std::map<juce::String, float>& actual, const std::map<juce::String, float>& expected,
                  const char* label)
{
    for (const auto& [id, value] : expected)
        EXPECT_FLOAT_EQ(actual.at(id), value) << label << ": " << id;
}

// Plays a square wave of 64 samples per period at plus and minus 0.5 and counts the bad samples of
// both channels, from 0 to 1024. It shows whether values that look finite still break the
// processing.
int nonFiniteSamplesAfterABlock(juce::AudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int n = 0; n < buffer.getNumSamples(); ++n)
        for (int c = 0; c < 2; ++c)
            buffer.setSample(c, n, (n % 64) < 32 ? 0.5f : -0.5f);
    processor.processBlock(buffer, midi);
    int bad = 0;
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            bad += std::isfinite(buffer.getSample(c, n)) ? 0 : 1;
    return bad;
}
// One processor takes every case in turn, so damage left by one input would also show in those
// that follow.
TEST(HostileInputs, StateChunksApplyWhatParsesAndRefuseTheRest)
{
    ScopedPresetEnvironment environment;
    const auto processor = std::make_unique<AudioPluginAudioProcessor>();
    auto& state = processor->getValueTreeState();
    processor->setRateAndBufferSizeDetails(48000.0, 512);
    processor->prepareToPlay(48000.0, 512);
    const auto filesBefore = HostileInputs::snapshot(environment.root);

    for (const auto& c : HostileInputs::cases())
    {
        // A chunk is bytes in memory, so the pipe, device and folder cases have no meaning here.
        if (c.shape != HostileInputs::Shape::text)
            continue;
        // A recognisable value and name, set anew for each case: a refusal must leave both alone,
        // and an input that applies must replace the name.
        ProcessorHarness::setParameter(*processor, "Mix", 0.45f);
        processor->getPresetManager().setCurrentPreset("Kept");
        const auto before = parameterValues(state);
        const auto chunk = HostileInputs::chunkOf(c.bytes);

        const auto elapsed =
            millisecondsFor([&] { processor->setStateInformation(chunk.getData(), (int)chunk.getSize()); });

        EXPECT_LT(elapsed, secondInMs) << c.label;
        expectFiniteParameters(state, c.label);
        // Documents with another root take the branch below: they parse, but as a host chunk they
        // are refused.
        if (c.outcome == HostileInputs::Outcome::applies)
        {
            expectValues(parameterValues(state), expectedAfterApplying(c, state), c.label);
            EXPECT_EQ(processor->getPresetManager().getCurrentPreset(), "Hostile") << c.label;
        }
        else
        {
            // The maps are compared exactly, since a refused chunk must not touch a parameter, not
            // even to write back a rounded value.
            EXPECT_EQ(parameterValues(state), before) << c.label;
            EXPECT_EQ(processor->getPresetManager().getCurrentPreset(), "Kept") << c.label;
        }
        EXPECT_EQ(nonFiniteSamplesAfterABlock(*processor), 0) << c.label;

        // What the plug-in saves next restores to the same values.
        juce::MemoryBlock saved;
        processor->getStateInformation(saved);
        const auto restored = parameterValues(state);
        processor->setStateInformation(saved.getData(), (int)saved.getSize());
        EXPECT_EQ(parameterValues(state), restored) << c.label;
    }
    // Compared once after all the cases: restoring and saving state must leave the preset folders
    // as they were.
    EXPECT_EQ(HostileInputs::snapshot(environment.root), filesBefore);
}

TEST(HostileInputs, SettingsFilesGiveTheDefaultWidthAndAreReplacedOnlyWhenRegular)
{
    ScopedPresetEnvironment environment;
    const auto file = EditorSettings::defaultFile();
    for (const auto& c : HostileInputs::cases())
    {
        // Clears away what the previous case left at this path before making the new one. A shape
        // that cannot be made is reported, and the remaining cases still run.
        if (!HostileInputs::make(c, file))
        {
            ADD_FAILURE() << "could not make " << c.label;
            continue;
        }
        // Taken after the case is in place, so a later difference can only come from the settings
        // code.
        const auto before = HostileInputs::snapshot(environment.root);
        int width = 0;
        const auto elapsed = millisecondsFor(
            [&]
            {
                // Lives only inside the timed lambda, so its destruction is timed as well and
                // anything it wrote then would show in the snapshot below.
                EditorSettings settings;
                width = settings.getWidth();
            });
        EXPECT_LT(elapsed, secondInMs) << c.label;
        EXPECT_EQ(width, EditorSettings::defaultWidth) << c.label;
        EXPECT_EQ(HostileInputs::snapshot(environment.root), before)
            << c.label << ": reading wrote something";

        // True for unparsable and empty text too: an ordinary file may be replaced whatever it
        // holds, while a pipe, link or folder must survive the save.
        const bool regular = c.shape == HostileInputs::Shape::text;
        {
            EditorSettings settings;
            settings.setWidth(800);
            EXPECT_EQ(settings.save(), regular) << c.label;
        }
        // Read through a new object, so the 800 has to come from the file and not from the one
        // that saved it.
        if (regular)
            EXPECT_EQ(EditorSettings().getWidth(), 800) << c.label;
        else
            EXPECT_EQ(HostileInputs::snapshot(environment.root), before)
                << c.label << ": replaced a non-file";
    }
}

class HostilePresets : public EditorFixture
{
  protected:
    void SetUp() override
    {
        // Written before the base class sets up, so the good preset is already on disk when that
        // runs.
        writeFile(environment.perUserUser().getChildFile("Good.preset"), presetXml(distinctValues(0.62f)));
        EditorFixture::SetUp();
    }

    PresetManager& presets() { return processor->getPresetManager(); }
    juce::ComboBox& selector() { return canvas().presetSelector; }
    juce::File hostileFile() const { return environment.perUserUser().getChildFile("Hostile.preset"); }

    // Returns -1 for a name that is not in the list, which the test uses to tell whether the
    // hostile preset is listed.
    int itemIndexOf(const juce::String& name)
    {
        for (int i = 0; i < selector().getNumItems(); ++i)
            if (selector().getItemText(i) == name)
                return i;
        return -1;
    }

    // The synchronous notification runs the listeners before this returns, so the load falls
    // inside the measured time and its results can be checked at once.
    void pick(const juce::String& name)
    {
        selector().setSelectedItemIndex(itemIndexOf(name), juce::sendNotificationSync);
    }
};

TEST_F(HostilePresets, PresetBarAppliesWhatParsesAndShowsWhyTheRestIsRefused)
{
    for (const auto& c : HostileInputs::cases())
    {
        // The file is swapped while no editor is open, and the editor opened next has to deal with
        // the new one.
        closeEditor();
        ASSERT_TRUE(HostileInputs::make(c, hostileFile())) << c.label;
        // Clearing the name leaves "Good" unselected when the editor opens. A combo box sends no
        // change for the item it already shows, so picking it could otherwise do nothing.
        presets().setCurrentPreset({});
        openEditor();
        pick("Good");
        ASSERT_EQ(presets().getCurrentPreset(), "Good") << c.label;
        const auto before = parameterValues(processor->getValueTreeState());
        const auto filesBefore = HostileInputs::snapshot(environment.root);
        const bool listed = itemIndexOf("Hostile") >= 0;
        // Only the folder is kept off the list. The pipe and the device are listed, so picking
        // them tests that loading neither blocks nor reads without end.
        EXPECT_EQ(listed, c.shape != HostileInputs::Shape::folder) << c.label;
        if (!listed)
            continue;

        const auto elapsed = millisecondsFor([&] { pick("Hostile"); });

        EXPECT_LT(elapsed, secondInMs) << c.label;
        expectFiniteParameters(processor->getValueTreeState(), c.label);
        EXPECT_EQ(HostileInputs::snapshot(environment.root), filesBefore) << c.label;
        // Unlike the chunk test, only outright refusals belong here: a document with another root
        // applies when it is a preset and is checked in the other branch.
        if (c.outcome == HostileInputs::Outcome::refused)
        {
            EXPECT_EQ(parameterValues(processor->getValueTreeState()), before) << c.label;
            EXPECT_EQ(presets().getCurrentPreset(), "Good") << c.label;
            EXPECT_EQ(selector().getText(), "Good") << c.label << ": the selector shows what is loaded";
            EXPECT_TRUE(canvas().presetMessage.getText().startsWith("Hostile: "))
                << c.label << ": the name as written";
            // The refused entry stays in the list but can no longer be picked.
            EXPECT_FALSE(selector().isItemEnabled(selector().getItemId(itemIndexOf("Hostile")))) << c.label;

            // Delete still names and removes the preset that is loaded, never the refused one.
            canvas().presetBar.openDeleteWindow();
            EXPECT_EQ(canvas().deleteWindow.nameLabel.getText(), "Good") << c.label;
            // Hidden again so that the window is not left open for the next case.
            canvas().deleteWindow.setVisible(false);
        }
        else
        {
            expectValues(parameterValues(processor->getValueTreeState()),
                         expectedAfterApplying(c, processor->getValueTreeState()), c.label);
            EXPECT_EQ(presets().getCurrentPreset(), "Hostile") << c.label;
            EXPECT_EQ(selector().getText(), "Hostile") << c.label;
            EXPECT_EQ(canvas().presetMessage.getText(), "") << c.label;
        }
    }
}
} // namespace HostileInProcess

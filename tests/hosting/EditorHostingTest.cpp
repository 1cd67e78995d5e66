#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "BuiltModules.h"
#include "HostDrive.h"
#include "HostExpectations.h"
#include "HostWindowTest.h"
#include "PluginChunks.h"

// The plug-in's window as Linux hosts open it, beside the cases every platform runs
// (tests/host-cases): at a host display scale, and the LV2 host's view of changes made inside it.
// Runs on a virtual X display (xvfb-run).
namespace
{
class Lv2Editor : public HostWindowTest
{
};
} // namespace

TEST_F(Vst3Editor, HostDisplayScaleShowsTheWholeCanvas)
{
    ASSERT_NO_FATAL_FAILURE(showPlugin(48000.0, 512));
    runMessagesFor(100);

    // The host's window must grow with the scale, so the canvas is shown whole, not cropped.
    const struct
    {
        float scale;
        int width, height;
    } cases[] = {{2.0f, 2036, 1134},
                 {1.5f, 1527, 851},
                 {1.0f, HostExpectations::editorWidth, HostExpectations::editorHeight}};
    for (const auto& c : cases)
    {
        editor->setScaleFactor(c.scale);
        runMessagesFor(200);
        EXPECT_EQ(editor->getWidth(), c.width) << c.scale;
        EXPECT_NEAR(editor->getHeight(), c.height, 1) << c.scale;
    }
}

// A change made inside the plug-in while its window is open (here: its state replaced without the
// host's control ports, as a preset loaded from its own preset bar does) reaches the LV2 host's
// parameters: the window reports it the way LV2 UIs report control changes.
TEST_F(Lv2Editor, ChangesInsideThePluginReachTheHostsParameters)
{
    auto instance = BuiltModules::loadLv2(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(48000.0, 512);
    auto editor = showEditor(*instance);
    ASSERT_NE(editor, nullptr);

    auto* mix = BuiltModules::parameterNamed(*instance, "Mix");
    auto* preDelay = BuiltModules::parameterNamed(*instance, "Pre Delay");
    ASSERT_NE(mix, nullptr);
    ASSERT_NE(preDelay, nullptr);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    auto runFor = [&](int milliseconds)
    {
        for (int step = 0; step < milliseconds / 10; ++step)
        {
            buffer.clear();
            instance->processBlock(buffer, midi);
            runMessagesFor(10);
        }
    };
    runFor(100);
    EXPECT_NEAR(mix->getValue(), 0.3f, 1e-6f);

    // "Vocal Plate": Mix 0.22, Pre Delay 40 ms; the host's ports keep their values.
    const auto preset = juce::File(CORVANE_FACTORY_PRESET_DIR).getChildFile("Vocal Plate.preset");
    ASSERT_TRUE(PluginChunks::setLv2Chunk(*instance, HostDrive::chunkFromPresetFile(preset)));
    EXPECT_NEAR(mix->getValue(), 0.3f, 1e-6f) << "the host learns the new values only from the window";
    runFor(500);
    EXPECT_NEAR(mix->getValue(), 0.22f, 1e-6f);
    EXPECT_NEAR(preDelay->getValue(), 40.0f / 500.0f, 1e-6f);

    // And the plug-in keeps the preset's values: the ports the host now writes carry the same ones.
    const auto chunk = PluginChunks::lv2Chunk(*instance);
    const auto state = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int)chunk.getSize());
    const auto expected = juce::parseXML(preset);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(state->getStringAttribute("presetName"), "Vocal Plate");
    for (auto* parameter : expected->getChildWithTagNameIterator("PARAM"))
    {
        const auto id = parameter->getStringAttribute("id");
        auto* kept = state->getChildByAttribute("id", id);
        ASSERT_NE(kept, nullptr) << id;
        EXPECT_EQ((float)kept->getDoubleAttribute("value"), (float)parameter->getDoubleAttribute("value"))
            << id;
    }
    editor.reset();
    instance->releaseResources();
}

#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "BuiltModules.h"
#include "HostDrive.h"
#include "HostExpectations.h"
#include "PluginChunks.h"

// The plug-in's window as a VST3 host opens it: on screen, many times, while audio runs, and at a
// host display scale. Runs on a virtual X display (xvfb-run).
namespace
{
using HostDrive::haveDisplay;
using HostDrive::tolerateXErrors;

std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    return BuiltModules::loadVst3(48000.0, 512);
}

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}
} // namespace

TEST(Vst3Editor, OpensAndClosesFiftyTimesWhileAudioRuns)
{
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    tolerateXErrors();

    auto instance = loadVst3();
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(48000.0, 256);

    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            juce::Random random(3);
            while (running)
            {
                for (int c = 0; c < 2; ++c)
                    for (int n = 0; n < 256; ++n)
                        buffer.setSample(c, n, random.nextFloat() - 0.5f);
                instance->processBlock(buffer, midi);
                ++blocks;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });

    for (int opening = 0; opening < 50; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr) << "opening " << opening;
        editor->addToDesktop(0);
        editor->setVisible(true);
        pump(20);
        EXPECT_EQ(editor->getWidth(), HostExpectations::editorWidth) << "opening " << opening;
        EXPECT_EQ(editor->getHeight(), HostExpectations::editorHeight) << "opening " << opening;
        editor.reset();
        pump(5);
    }

    running = false;
    audio.join();
    EXPECT_GT(blocks.load(), 50) << "audio kept running while the window opened and closed";
    instance->releaseResources();
}

TEST(Vst3Editor, HostDisplayScaleShowsTheWholeCanvas)
{
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    tolerateXErrors();

    auto instance = loadVst3();
    ASSERT_NE(instance, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    editor->addToDesktop(0);
    editor->setVisible(true);
    pump(100);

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
        pump(200);
        EXPECT_EQ(editor->getWidth(), c.width) << c.scale;
        EXPECT_NEAR(editor->getHeight(), c.height, 1) << c.scale;
    }
    editor.reset();
    pump(20);
}

// A change made inside the plug-in while its window is open (here: its state replaced without the
// host's control ports, as a preset loaded from its own preset bar does) reaches the LV2 host's
// parameters: the window reports it the way LV2 UIs report control changes.
TEST(Lv2Editor, ChangesInsideThePluginReachTheHostsParameters)
{
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    tolerateXErrors();

    auto instance = BuiltModules::loadLv2(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    editor->addToDesktop(0);
    editor->setVisible(true);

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
            pump(10);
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

#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "BuiltModules.h"
#include "HostDrive.h"

// The plug-in's window as a VST3 host opens it: on screen, many times, while audio runs, and at a
// host display scale. Runs on a virtual X display (xvfb-run).
namespace
{
using HostDrive::haveDisplay;
using HostDrive::tolerateXErrors;

std::unique_ptr<juce::AudioPluginInstance> loadVst3() { return BuiltModules::loadVst3(48000.0, 512); }

void pump(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }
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
    std::thread audio([&] {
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
        EXPECT_EQ(editor->getWidth(), 1018) << "opening " << opening;
        EXPECT_EQ(editor->getHeight(), 567) << "opening " << opening;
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
    } cases[] = {{2.0f, 2036, 1134}, {1.5f, 1527, 851}, {1.0f, 1018, 567}};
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

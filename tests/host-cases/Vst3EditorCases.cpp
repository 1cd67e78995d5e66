/*
 * Opens and closes the module's window on the test's thread while a second thread pushes noise
 * through the same instance, so each editor is created, shown and destroyed alongside
 * processBlock. HostPlatform's pacing sets the number of rounds and how long messages run after
 * each opening and closing. The two threads share the instance, the running flag and the block
 * counter.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

#include "HostExpectations.h"
#include "HostPlatform.h"
#include "HostWindowTest.h"

// The plug-in's window as a VST3 host opens it: on screen, again and again, while audio runs.

TEST_F(Vst3Editor, OpensAndClosesRepeatedlyWhileAudioRuns)
{
    const auto pacing = HostPlatform::windowPacing();
    auto instance = HostPlatform::loadVst3(48000.0, 256);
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
                // A block of 256 samples at 48 kHz lasts about 5.3 ms, so this pause asks for
                // blocks faster than real time unless processing is slow.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });

    for (int opening = 0; opening < pacing.openings; ++opening)
    {
        auto editor = showEditor(*instance);
        ASSERT_NE(editor, nullptr) << "opening " << opening;
        runMessagesFor(pacing.showMilliseconds);
        EXPECT_TRUE(editor->isOnDesktop()) << "opening " << opening;
        EXPECT_EQ(editor->getWidth(), HostExpectations::editorWidth) << "opening " << opening;
        EXPECT_EQ(editor->getHeight(), HostExpectations::editorHeight) << "opening " << opening;
        editor.reset();
        runMessagesFor(pacing.closeMilliseconds);
    }

    // The audio thread must have left processBlock before releaseResources is called.
    running = false;
    audio.join();
    EXPECT_GT(blocks.load(), pacing.openings) << "audio kept running while the window opened and closed";
    instance->releaseResources();
}

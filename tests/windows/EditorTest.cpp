#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

#include "WindowsModule.h"
#include "tests/hosting/HostExpectations.h"

// The plug-in's window as a Windows VST3 host opens it: on screen, again and again, while audio
// runs. CTest runs these once as they are and once with Wine's DXGI switched off, the case in
// which the framework would find no display outputs.
namespace
{
using WindowsModule::pump;

// Counts its paints: each one is a repaint that reached the screen.
struct PaintCounter : juce::Component
{
    void paint(juce::Graphics&) override { ++paints; }
    int paints = 0;
};
} // namespace

TEST(WindowsVst3Editor, OpensAndClosesRepeatedlyWhileAudioRuns)
{
    auto instance = WindowsModule::load(48000.0, 256);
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

    for (int opening = 0; opening < 5; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr) << "opening " << opening;
        editor->addToDesktop(0);
        editor->setVisible(true);
        pump(50);
        EXPECT_TRUE(editor->isOnDesktop()) << "opening " << opening;
        EXPECT_EQ(editor->getWidth(), HostExpectations::editorWidth) << "opening " << opening;
        EXPECT_EQ(editor->getHeight(), HostExpectations::editorHeight) << "opening " << opening;
        editor.reset();
        pump(10);
    }

    running = false;
    audio.join();
    EXPECT_GT(blocks.load(), 5) << "audio kept running while the window opened and closed";
    instance->releaseResources();
}

// The framework paces repaints by the display's refresh, found through DXGI; this program and
// the module link the same fallback for when DXGI has no display to offer. A window of this
// program beside the open editor must keep repainting.
TEST(WindowsDisplay, RepaintsReachTheScreenWhileTheEditorIsOpen)
{
    auto instance = WindowsModule::load(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    editor->addToDesktop(0);
    editor->setVisible(true);

    PaintCounter counter;
    counter.setBounds(0, 0, 200, 100);
    counter.addToDesktop(0);
    counter.setVisible(true);
    pump(200);
    const int afterOpening = counter.paints;
    for (int i = 0; i < 5; ++i)
    {
        counter.repaint();
        pump(100);
    }
    EXPECT_GE(counter.paints, afterOpening + 3) << "repaints after the first paint reach the window";
    counter.removeFromDesktop();
    editor.reset();
    pump(20);
}

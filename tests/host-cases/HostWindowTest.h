#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "HostPlatform.h"
#include "MessageLoop.h"

// Cases that open the plug-in's window; skipped where the program cannot show windows.
class HostWindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (const auto whyNot = HostPlatform::prepareForWindows(); whyNot.isNotEmpty())
            GTEST_SKIP() << whyNot;
    }
};

// The plug-in's window put on the desktop as a host shows it; nullptr when it has none.
inline std::unique_ptr<juce::AudioProcessorEditor> showEditor(juce::AudioProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    if (editor != nullptr)
    {
        editor->addToDesktop(0);
        editor->setVisible(true);
    }
    return editor;
}

// The VST3 module's window: the cases every platform runs (Vst3EditorCases.cpp) and a platform's
// own.
class Vst3Editor : public HostWindowTest
{
  protected:
    // Loads the module's plug-in and shows its window, as a host does; a fatal failure when either
    // is missing (call through ASSERT_NO_FATAL_FAILURE).
    void showPlugin(double rate, int block)
    {
        instance = HostPlatform::loadVst3(rate, block);
        ASSERT_NE(instance, nullptr);
        editor = showEditor(*instance);
        ASSERT_NE(editor, nullptr);
    }

    // The window closes before the plug-in, and its closing reaches the screen.
    void TearDown() override
    {
        editor.reset();
        runMessagesFor(20);
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

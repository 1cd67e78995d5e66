#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "MainWindowParts.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "presets/PresetTestSupport.h"
#include "tools/snapshot/BareDisplay.h"

namespace juce
{
// The framework's own message pump, normally reached only through modal loops, which this build
// switches off. Tests use it to deliver asynchronous notifications.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

// Delivers queued messages for about the given time (timers, async updates, display refreshes).
inline void pumpMessages(int milliseconds = 30)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
    do
    {
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
            if (juce::Time::getMillisecondCounter() > end)
                return;
        }
        juce::Thread::sleep(1);
    } while (juce::Time::getMillisecondCounter() < end);
}

// A mouse event at a point of a component, as the framework would deliver it there.
inline juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position, int clicks = 1,
                                     juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, clicks, false);
}

// Renders a component (and its children) at its own size, the way it paints on screen at scale 1.
inline juce::Image render(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, true);
    return image;
}

inline bool samePixels(const juce::Image& a, juce::Rectangle<int> areaOfA, const juce::Image& b,
                       juce::Rectangle<int> areaOfB)
{
    if (areaOfA.getWidth() != areaOfB.getWidth() || areaOfA.getHeight() != areaOfB.getHeight())
        return false;
    for (int y = 0; y < areaOfA.getHeight(); ++y)
        for (int x = 0; x < areaOfA.getWidth(); ++x)
            if (a.getPixelAt(areaOfA.getX() + x, areaOfA.getY() + y).getARGB() !=
                b.getPixelAt(areaOfB.getX() + x, areaOfB.getY() + y).getARGB())
                return false;
    return true;
}

// One row of a table of what a user or host does and the preset name the bar shows after it.
struct ShownNameStep
{
    const char* what;
    std::function<void()> act;
    juce::String shown;
};

// Scratch folders for presets and settings, a processor, and an editor opened on demand.
class EditorFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        tolerateBareDisplayErrors();
        processor = std::make_unique<AudioPluginAudioProcessor>(&AudioPluginAudioProcessorEditor::create);
    }

    void TearDown() override
    {
        closeEditor();
        processor.reset();
    }

    AudioPluginAudioProcessorEditor& openEditor()
    {
        closeEditor();
        openedEditor.reset(dynamic_cast<AudioPluginAudioProcessorEditor*>(processor->createEditorIfNeeded()));
        if (openedEditor == nullptr)
            throw std::runtime_error("the processor did not create the Corvane editor");
        return *openedEditor;
    }

    // The editor in a window on the (virtual) screen, as keyboard focus, the pointer and the
    // display's refresh need it.
    AudioPluginAudioProcessorEditor& openEditorOnScreen()
    {
        auto& editor = openEditor();
        editor.addToDesktop(0);
        editor.setVisible(true);
        pumpMessages();
        return editor;
    }

    void closeEditor()
    {
        openedEditor.reset();
        pumpMessages(5);
    }

    // The window's children by name, and the window itself.
    MainWindowParts canvas() { return MainWindowParts(mainWindow()); }
    MainWindow& mainWindow() { return openedEditor->getMainWindow(); }

    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        return *processor->getValueTreeState().getParameter(id);
    }

    float plainValue(const juce::String& id)
    {
        return processor->getValueTreeState().getRawParameterValue(id)->load();
    }

    void setPlain(const juce::String& id, float value)
    {
        auto& p = parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(value));
    }

    juce::File settingsFile() const { return EditorSettings::defaultFile(); }

    // A preset file `name` with the distinct values of `mix` in the per-user factory or user folder.
    void addFactoryPreset(const juce::String& name, float mix)
    {
        writeFile(environment.perUserFactory().getChildFile(name + ".preset"),
                  presetXml(distinctValues(mix)));
    }
    void addUserPreset(const juce::String& name, float mix)
    {
        writeFile(environment.perUserUser().getChildFile(name + ".preset"), presetXml(distinctValues(mix)));
    }

    PresetManager& presets() { return processor->getPresetManager(); }
    juce::ComboBox& selector() { return canvas().presetSelector; }

    ScopedPresetEnvironment environment;
    std::unique_ptr<AudioPluginAudioProcessor> processor;
    std::unique_ptr<AudioPluginAudioProcessorEditor> openedEditor;
};

// corvane-snapshot: renders the editor in its typical states to PNG files.
//
//   xvfb-run -a corvane-snapshot [output-folder]      (default: ./snapshots)
//
// The editor runs against a scratch home, data, configuration and shared-documents folder with a
// few sample presets, so the pictures do not depend on this machine's presets or remembered size.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "BareDisplay.h"
#include "MainWindowParts.h"
#include "Parameters.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "PresetFolders.h"
#include "PresetManager.h"
#include "ScratchFolders.h"

namespace juce
{
// The framework's message pump; this build has no modal loops to reach it otherwise.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Level in dBFS given to the meters for the pictures that should show no signal.
constexpr float silence = -100.0f;

// Runs the message loop for at least the given time, even when the queue is empty, because timers,
// focus changes and repaints arrive as messages only while time passes. The deadline is checked
// between messages, so a slow one can overrun it.
void pumpMessages(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(2);
}

// Takes plain units such as 8000 for the lowpass and converts them, since setValueNotifyingHost
// expects 0 to 1. An unknown ID does nothing.
void setParameter(AudioPluginAudioProcessor& processor, const juce::String& id, float plainValue)
{
    if (auto* parameter = processor.getValueTreeState().getParameter(id))
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

// Factory presets go into the factory folder directly; the user preset through the manager.
void writeSamplePresets(AudioPluginAudioProcessor& processor)
{
    auto& presets = processor.getPresetManager();
    const auto factory = presets.getFolders().factory;
    // The folder has to exist before files can be moved into it.
    factory.createDirectory();
    for (const auto* name : {"Bright Plate", "Dark Chamber", "Long Vocal Tail", "Snare Room"})
    {
        // savePreset writes to the user folder, so each file is then moved, not copied, to the
        // factory folder; otherwise the name would also remain among the user presets.
        presets.savePreset(name);
        presets.getFolders()
            .user.getChildFile(juce::String(name) + ".preset")
            .moveFileTo(factory.getChildFile(juce::String(name) + ".preset"));
    }
    // This one stays in the user folder. The replace and delete dialogs further down rely on it by
    // name.
    presets.savePreset("My Lead Vocal");
    // Leaves a factory preset as the current one. main sets its own parameter values after this,
    // so the load does not replace them.
    presets.loadPreset("Bright Plate");
}

// No audio is processed in this program, so the levels the meters read are stored by hand.
void setLevels(AudioPluginAudioProcessor& processor, float dBFS)
{
    for (auto* level : {&processor.inputLevelLeft, &processor.inputLevelRight, &processor.outputLevelLeft,
                        &processor.outputLevelRight})
        level->store(dBFS);
}

// Returns whether the picture was written, which main gathers into the exit code; the outcome is
// printed either way.
bool writePng(const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so a picture from an earlier run has to go
    // first.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    const bool written = stream.openedOk() && png.writeImageToStream(image, stream);
    std::printf("%s %s (%d x %d)\n", written ? "wrote" : "FAILED", file.getFullPathName().toRawUTF8(),
                image.getWidth(), image.getHeight());
    return written;
}

// Makes one picture per call, each with a fresh editor on the same processor. Whatever a picture
// changes in the processor, such as a parameter or the loaded preset, carries over to the
// following ones, so the order of calls matters.
class Snapshotter
{
  public:
    Snapshotter(AudioPluginAudioProcessor& processorToUse, juce::File folder)
        : processor(processorToUse), outputFolder(std::move(folder))
    {
    }

    // The window as the host shows it, at the given width and display scale.
    bool window(const juce::String& name, int width,
                const std::function<void(const MainWindowParts&)>& prepare = {}, float displayScale = 1.0f)
    {
        // The processor hands back its active editor if there is one, so the previous editor must
        // be gone before this call. The caller owns the result and deletes it.
        std::unique_ptr<AudioPluginAudioProcessorEditor> editor(
            dynamic_cast<AudioPluginAudioProcessorEditor*>(processor.createEditorIfNeeded()));
        if (editor == nullptr)
            return false;
        // The size is set explicitly, so a size remembered from an earlier picture does not
        // matter. The height follows from the width and is cut to whole pixels.
        editor->setSize(width, (int)((float)width / AudioPluginAudioProcessorEditor::aspectRatio));
        // The same scale is passed to the snapshot below: a width of 1018 at scale 2 gives a
        // picture 2036 pixels wide.
        editor->setScaleFactor(displayScale);
        editor->addToDesktop(0);
        editor->setVisible(true);
        // Menus stay open only while this process has the focus.
        editor->toFront(true);
        // Gives the window time to appear and receive the focus before prepare opens anything.
        pumpMessages(100);
        if (prepare)
        {
            // Runs on the live window, then waits so that menus, dialogs and timers it started can
            // show. The snapshot paints the editor and its children, not the screen, so something
            // in a separate desktop window would not be in the picture.
            prepare(MainWindowParts(editor->getMainWindow()));
            pumpMessages(300);
        }
        // What the host's window holds: the editor's bounds after the host's display scale.
        const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, displayScale);
        // An open menu is closed while the editor it was opened from still exists.
        juce::PopupMenu::dismissAllActiveMenus();
        editor.reset();
        // Delivers the messages left over from closing the menu and the window before the next
        // picture starts.
        pumpMessages(50);
        return writePng(image, outputFolder.getChildFile(name + ".png"));
    }

    // The design canvas at its own 1826 x 1018 pixels, for checking the artwork and positions.
    bool canvas(const juce::String& name)
    {
        std::unique_ptr<AudioPluginAudioProcessorEditor> editor(
            dynamic_cast<AudioPluginAudioProcessorEditor*>(processor.createEditorIfNeeded()));
        if (editor == nullptr)
            return false;
        // Snapshots the main window in its own coordinates, so the editor's size has no effect.
        // Nothing is put on the desktop and no messages are pumped.
        auto& window = editor->getMainWindow();
        const auto image = window.createComponentSnapshot(window.getLocalBounds(), true, 1.0f);
        editor.reset();
        return writePng(image, outputFolder.getChildFile(name + ".png"));
    }

  private:
    // Not owned; the processor must outlive this object.
    AudioPluginAudioProcessor& processor;
    juce::File outputFolder;
};
} // namespace

// The exit code is 0 only if every picture was written, and 1 if one failed or the output folder
// could not be made.
int main(int argc, char** argv)
{
    // Comes first so that the environment variables are set before anything looks up a folder.
    // Locals are destroyed in reverse order, so the folder is removed after the processors and the
    // framework are gone.
    const ScratchFolders scratch("corvane-snapshot");
    // The error handler has to be in place before the first window is opened.
    tolerateBareDisplayErrors();
    juce::ScopedJuceInitialiser_GUI gui;

    // A relative argument is resolved against the working directory, which the scratch home does
    // not change.
    const auto outputFolder =
        juce::File::getCurrentWorkingDirectory().getChildFile(argc > 1 ? argv[1] : "snapshots");
    // A folder that already exists counts as success.
    if (!outputFolder.createDirectory())
    {
        std::fprintf(stderr, "corvane-snapshot: error: cannot create %s\n",
                     outputFolder.getFullPathName().toRawUTF8());
        return 1;
    }

    // Combined with &= below, which, unlike &&, still runs the right-hand side after a failure, so
    // one bad picture does not stop the rest.
    bool ok = true;
    {
        // The processor holds its impulse-response bank by value: far too big for the stack.
        auto processorOnHeap =
            std::make_unique<AudioPluginAudioProcessor>(&AudioPluginAudioProcessorEditor::create);
        auto& processor = *processorOnHeap;
        writeSamplePresets(processor);
        // Plain values, set after the sample presets were saved, so those files do not contain
        // them.
        setParameter(processor, ParameterIds::mix, 0.42f);
        setParameter(processor, ParameterIds::preDelay, 24.0f);
        setParameter(processor, ParameterIds::lowpass, 8000.0f);
        setParameter(processor, ParameterIds::drive, 12.0f);
        setLevels(processor, silence);

        Snapshotter snap(processor, outputFolder);
        ok &= snap.window("editor-default", 1018);
        ok &= snap.window("editor-minimum", AudioPluginAudioProcessorEditor::minimumWidth);
        ok &= snap.window("editor-maximum", AudioPluginAudioProcessorEditor::maximumWidth);
        ok &= snap.window("editor-display-scale-2", 1018, {}, 2.0f);
        ok &= snap.canvas("canvas-design-size");
        ok &=
            snap.window("preset-menu", 1018, [](const MainWindowParts& w) { w.presetSelector.showPopup(); });
        ok &= snap.window("save-dialog", 1018,
                          [](const MainWindowParts& w)
                          {
                              w.presetBar.openSaveWindow();
                              w.saveWindow.nameEditor.setText("New Preset Name");
                          });
        ok &= snap.window("save-dialog-refused-name", 1018,
                          [](const MainWindowParts& w)
                          {
                              w.presetBar.openSaveWindow();
                              // Typing the name is enough for this picture; no save is attempted.
                              w.saveWindow.nameEditor.setText("Hall/Room");
                          });
        ok &= snap.window("save-dialog-refused-name-minimum", AudioPluginAudioProcessorEditor::minimumWidth,
                          [](const MainWindowParts& w)
                          {
                              w.presetBar.openSaveWindow();
                              // Seven times 10 characters make 70, over the 64 used further down
                              // as the longest name. The minimum width leaves the least room for
                              // the refusal.
                              w.saveWindow.nameEditor.setText(juce::String::repeatedString("Long name ", 7));
                          });
        ok &= snap.window("save-dialog-failed", 1018,
                          [](const MainWindowParts& w)
                          {
                              w.presetBar.openSaveWindow();
                              w.saveWindow.nameEditor.setText("New Preset Name");
                              // The message is put up directly, so no save has to fail and the
                              // scratch folder stays writable.
                              w.saveWindow.showFailure("PRESET FOLDER IS READ-ONLY");
                          });
        ok &= snap.window("save-dialog-replace", 1018,
                          [](const MainWindowParts& w)
                          {
                              w.presetBar.openSaveWindow();
                              w.saveWindow.nameEditor.setText("My Lead Vocal");
                              // The name belongs to the user preset written by writeSamplePresets,
                              // so this save meets an existing file.
                              w.presetBar.saveTypedPreset();
                          });
        // Makes a preset from the user folder current before the delete window is opened. Nothing
        // confirms the deletion, so the preset is still there afterwards.
        processor.getPresetManager().loadPreset("My Lead Vocal");
        ok &= snap.window("delete-dialog", 1018,
                          [](const MainWindowParts& w) { w.presetBar.openDeleteWindow(); });
        // The value changes while the window is open, after the preset was loaded. It stays in the
        // processor, so the next picture starts from a mix of 0.6.
        ok &= snap.window("preset-changed", 1018,
                          [&processor](const MainWindowParts&)
                          { setParameter(processor, ParameterIds::mix, 0.6f); });
        ok &= snap.window("value-bubble", 1018,
                          [](const MainWindowParts& w)
                          {
                              // The braces zero the other fields, leaving a small upward step. The
                              // event goes straight to the slider, so neither the pointer's real
                              // position nor the window system plays a part.
                              juce::MouseWheelDetails wheel{};
                              wheel.deltaY = 0.05f;
                              w.mixSlider.mouseWheelMove(
                                  juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(),
                                                   {85.0f, 85.0f}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                   &w.mixSlider, &w.mixSlider, juce::Time::getCurrentTime(),
                                                   {85.0f, 85.0f}, juce::Time::getCurrentTime(), 1, false),
                                  wheel);
                          });
        ok &=
            snap.window("value-hover", 1018,
                        [](const MainWindowParts& w)
                        {
                            // The real pointer resting on the knob, as a user's would.
                            juce::Desktop::getInstance().setMousePosition(w.lowpassSlider.localPointToGlobal(
                                w.lowpassSlider.getLocalBounds().getCentre()));
                            // Waits 300 ms beyond the hover delay here, because the fixed wait
                            // after prepare might be shorter than the delay itself.
                            pumpMessages(Knob::hoverDelayMs + 300);
                        });
        ok &= snap.window("value-hover-minimum", AudioPluginAudioProcessorEditor::minimumWidth,
                          [](const MainWindowParts& w)
                          {
                              // The global position can be worked out only now that the window is
                              // on the desktop. The pointer is not moved back afterwards.
                              juce::Desktop::getInstance().setMousePosition(
                                  w.mixSlider.localPointToGlobal(w.mixSlider.getLocalBounds().getCentre()));
                              pumpMessages(Knob::hoverDelayMs + 300);
                          });
        ok &= snap.window("preset-menu-keyboard", 1018,
                          [](const MainWindowParts& w)
                          {
                              // Opened and moved by keys alone: type-ahead to "Snare Room", then up one.
                              w.presetSelector.showPopup();
                              // The menu must be up before the keys are sent, or they would go to
                              // whatever had the focus before.
                              pumpMessages(100);
                              // Keys given to the peer take the same route as real ones, to the
                              // component that has the focus. There is no peer if the window is
                              // not on the desktop.
                              if (auto* peer = w.presetSelector.getPeer())
                              {
                                  peer->handleKeyPress(juce::KeyPress('s', {}, 's'));
                                  peer->handleKeyPress(juce::KeyPress(juce::KeyPress::upKey));
                              }
                          });
        ok &= snap.window("typed-value", 1018,
                          [](const MainWindowParts& w)
                          {
                              // The entry is opened on its slider before the text is replaced. No
                              // Return key follows, so the picture shows a value still being
                              // typed.
                              w.valueEntry.openFor(w.lowpassSlider);
                              w.valueEntry.setText("2.5kHz");
                          });

        // Saved only now, so the earlier menu pictures keep their short list. The names are UTF-8
        // bytes and go through fromUTF8, since a plain char pointer is expected to hold ASCII. The
        // last one also has a dot, a comma and a "#" in it.
        for (const auto* utf8 :
             {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x97\xe3\x83\xac\xe3\x83\x88",
              "\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xcf\x8c",
              "Caf\xc3\xa9 (Long) #2, v1.5"})
            processor.getPresetManager().savePreset(juce::String::fromUTF8(utf8));
        // The bytes must match the first name in the loop exactly, or there is no such preset to
        // load.
        processor.getPresetManager().loadPreset(juce::String::fromUTF8(
            "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x97\xe3\x83\xac\xe3\x83\x88"));
        ok &= snap.window("preset-menu-non-latin", 1018,
                          [](const MainWindowParts& w) { w.presetSelector.showPopup(); });
        ok &= snap.window("delete-dialog-non-latin", 1018,
                          [](const MainWindowParts& w) { w.presetBar.openDeleteWindow(); });
        ok &= snap.window("version-shown", 1018,
                          [](const MainWindowParts& w) { w.versionLabel.setVisible(true); });

        // The longest name a preset may have, with its sound changed: shortened before the mark.
        processor.getPresetManager().savePreset(juce::String::repeatedString("Long Name ", 6) +
                                                juce::String::repeatedString("X", 4));
        // The name is 6 x 10 + 4 = 64 characters and ends in four X, so a picture without any X
        // shows that it was shortened. The mix is set after the save, so that the preset counts as
        // changed.
        setParameter(processor, ParameterIds::mix, 0.7f);
        ok &= snap.window("preset-long-name-changed", 1018);
        ok &= snap.window("preset-long-name-changed-minimum", AudioPluginAudioProcessorEditor::minimumWidth);
        ok &= snap.window("preset-menu-long-name", 1018,
                          [](const MainWindowParts& w) { w.presetSelector.showPopup(); });

        setLevels(processor, -10.0f);
        // Half a decibel above full scale on one meter, while the other three stay at -10. The
        // width of 1527 is one and a half times the usual 1018.
        processor.outputLevelRight = 0.5f;
        ok &= snap.window("meters-minus-10-dBFS", 1527);
    }
    {
        // Another installation whose factory presets are nowhere: the menu says where it looked.
        const auto elsewhere = scratch.root.getChildFile("moved");
        // An empty folder inside the scratch root, so it is removed with the rest. The variable
        // has to point to it before the next processor is constructed.
        elsewhere.createDirectory();
        ::setenv(CorvaneFolders::sharedDocumentsOverride, elsewhere.getFullPathName().toRawUTF8(), 1);
        auto processor =
            std::make_unique<AudioPluginAudioProcessor>(&AudioPluginAudioProcessorEditor::create);
        // Saved through this processor, so that its menu has a user preset to list although the
        // factory ones are missing.
        processor->getPresetManager().savePreset("My Lead Vocal");
        setLevels(*processor, silence);
        Snapshotter snap(*processor, outputFolder);
        ok &= snap.window("preset-menu-factory-missing", 1018,
                          [](const MainWindowParts& w) { w.presetSelector.showPopup(); });
    }
    return ok ? 0 : 1;
}

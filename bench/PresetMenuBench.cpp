// The cost of opening the preset menu with 500 user presets (and the shipped factory set) in a
// scratch folder, through the editor's own path: the selector's showPopup lists both folders,
// compares them with the items shown, rebuilds the items when anything changed and builds and
// shows the menu. Timed with the folders unchanged, after a file was added outside, and with the
// menu's first drawing; beside the peers of listing the folder bare and of reading every preset
// once. Prints figures and ratios; asserts nothing. Needs a display: xvfb-run -a.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "MainWindowParts.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "PresetFolders.h"
#include "PresetManager.h"
#include "tools/snapshot/BareDisplay.h"
#include "tools/snapshot/ScratchFolders.h"

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr int userPresetCount = 500;
constexpr int repeats = 15;

double nowMilliseconds()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void pumpMessages(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

struct Figures
{
    double median = 0.0, best = 0.0;
};

// Runs `prepare` untimed and `measured` timed, `repeats` times.
Figures time(const std::function<void()>& measured, const std::function<void()>& prepare = {})
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i)
    {
        if (prepare)
            prepare();
        const double start = nowMilliseconds();
        measured();
        times.push_back(nowMilliseconds() - start);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front()};
}

// The shipped factory presets, in the scratch data folder where the plug-in looks for them.
void copyFactoryPresetsInto(const juce::File& scratchRoot)
{
    const juce::File shipped(CORVANE_FACTORY_PRESETS);
    shipped.copyDirectoryTo(CorvaneFolders::productFolderIn(scratchRoot.getChildFile("data"))
                                .getChildFile(CorvaneFolders::factoryFolderName));
}

// 500 presets as users name them, each saved through the preset manager with a sound of its own.
void saveUserPresets(AudioPluginAudioProcessor& processor)
{
    auto& presets = processor.getPresetManager();
    auto* mix = processor.getValueTreeState().getParameter("Mix");
    const char* stems[] = {"Vocal Plate",
                           "Snare",
                           "Drum Bus",
                           "Piano Hall",
                           "Guitar",
                           "Pad Wash",
                           "\xc3\x89"
                           "clat",
                           "Strings",
                           "Lead",
                           "Backing"};
    for (int i = 0; i < userPresetCount; ++i)
    {
        mix->setValueNotifyingHost((float)i / (float)userPresetCount);
        presets.savePreset(juce::String::fromUTF8(stems[(size_t)i % std::size(stems)]) + " " +
                           juce::String(i));
    }
}

void print(const char* what, const Figures& figures, double peer)
{
    std::printf("  %-58s %8.2f ms (best %6.2f)  %6.1fx the bare listing\n", what, figures.median,
                figures.best, figures.median / peer);
}
} // namespace

int main()
{
    const ScratchFolders scratch("corvane-menu-bench");
    copyFactoryPresetsInto(scratch.root);
    tolerateBareDisplayErrors();
    juce::ScopedJuceInitialiser_GUI gui;

    auto processor = std::make_unique<AudioPluginAudioProcessor>(&AudioPluginAudioProcessorEditor::create);
    saveUserPresets(*processor);
    auto& presets = processor->getPresetManager();
    const auto userFolder = presets.getFolders().user;
    const int userCount = presets.getUserPresets().size(), factoryCount = presets.getFactoryPresets().size();

    std::unique_ptr<AudioPluginAudioProcessorEditor> editor(
        dynamic_cast<AudioPluginAudioProcessorEditor*>(processor->createEditorIfNeeded()));
    if (editor == nullptr)
    {
        std::fprintf(stderr, "corvane_bench_preset_menu: no editor\n");
        return 1;
    }
    editor->addToDesktop(0);
    editor->setVisible(true);
    pumpMessages(200);
    const MainWindowParts window(editor->getMainWindow());
    auto& box = window.presetSelector;
    const auto closeMenu = [&]
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages(20);
    };
    const auto drawMenu = [&]
    {
        if (auto* menu = window.presetMenuArea.getChildComponent(0))
        {
            juce::Image image(juce::Image::ARGB, juce::jmax(1, menu->getWidth()),
                              juce::jmax(1, menu->getHeight()), true);
            juce::Graphics g(image);
            menu->paintEntireComponent(g, true);
        }
    };

    const auto bareListing =
        time([&] { (void)userFolder.findChildFiles(juce::File::findFiles, false, "*.preset"); });
    const auto readingAll = time(
        [&]
        {
            for (const auto& file : userFolder.findChildFiles(juce::File::findFiles, false, "*.preset"))
                (void)file.loadFileAsString();
        });
    const auto listing = time([&] { (void)presets.getListing(); });
    const auto openUnchanged = time([&] { box.showPopup(); }, closeMenu);
    int added = 0;
    const auto openAfterAFileAdded =
        time([&] { box.showPopup(); },
             [&]
             {
                 closeMenu();
                 userFolder.getChildFile("Copied In " + juce::String(++added) + ".preset")
                     .replaceWithText(userFolder.getChildFile("Snare 1.preset").loadFileAsString());
             });
    const auto openAndDraw = time(
        [&]
        {
            box.showPopup();
            drawMenu();
        },
        closeMenu);
    closeMenu();

    std::printf("Preset menu with %d user and %d factory presets (median of %d):\n", userCount, factoryCount,
                repeats);
    std::printf("  %-58s %8.2f ms (best %6.2f)\n", "peer: the user folder's bare listing", bareListing.median,
                bareListing.best);
    print("peer: reading every user preset once", readingAll, bareListing.median);
    print("the preset manager's listing of both folders", listing, bareListing.median);
    print("menu open, folders unchanged", openUnchanged, bareListing.median);
    print("menu open after a file was added outside (items rebuilt)", openAfterAFileAdded,
          bareListing.median);
    print("menu open and its first drawing", openAndDraw, bareListing.median);
    std::printf("  target: under 100 ms to open: %s\n",
                std::max({openUnchanged.median, openAfterAFileAdded.median}) < 100.0 ? "met" : "MISSED");
    editor.reset();
    processor.reset();
    return 0;
}

#pragma once

#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

#include "EditHistory.h"
#include "FolderListing.h"
#include "PresetBox.h"
#include "PresetWindows.h"

class PresetManager;

// What the preset bar does: the selector, the step buttons, Save and Delete with their dialogs, and
// the message under the selector, over the preset manager. The window owns, stacks and places the
// controls; this connects them. Item indices count real items only: INITIALIZE, the factory, then
// the user presets (PresetMenuContent). The list follows the folders: each time the menu opens,
// the folders are listed again and the items rebuilt if anything changed.
class PresetBar : private juce::Timer
{
  public:
    struct Controls
    {
        PresetBox& selector;
        // Why the last preset chosen could not be loaded, under the selector; empty otherwise.
        juce::Label& message;
        juce::Button& previousButton;
        juce::Button& nextButton;
        juce::Button& saveButton;
        juce::Button& deleteButton;
        SaveWindow& saveWindow;
        DeleteWindow& deleteWindow;
    };

    // `interfaceFont`: the selector's font, for the message and the menu's explanations.
    PresetBar(PresetManager& presets, EditHistory& editHistory, Controls controls,
              const juce::Font& interfaceFont);
    ~PresetBar() override;

    // What the controls do.
    void rebuildPresetList();
    void selectNextPreset();
    void selectPreviousPreset();
    void openSaveWindow();
    void openDeleteWindow();
    void saveTypedPreset();
    void deleteCurrentPreset();

  private:
    void connectControls();
    void followPresetFolders();
    // Marks a changed sound in the bar (PresetManager::isModified) and makes Delete available only
    // for the user preset shown.
    // Runs on a timer too, since host automation and restores change values and names unseen.
    void refreshState();
    bool canDeleteCurrentPreset() const;
    void selectPresetIndex(int index);
    void selectPresetStep(int step);
    void loadSelectedPreset();
    void selectCurrentPresetQuietly();
    void followCurrentPreset();
    void showPresetMessage(const juce::String& text);
    void refuseTypedName(const juce::String& problem);
    void writeTypedPreset();
    void timerCallback() override;

    PresetManager& presets;
    EditHistory& editHistory;
    Controls controls;
    const juce::Font menuFont;

    // The preset manager's name count last shown; on each display refresh the bar catches up with
    // a name set elsewhere (a host restoring state or applying one of its presets).
    std::uint32_t shownPresetGeneration = 0;
    // The folders as the items show them.
    PresetListing shownListing;
    juce::String deletableCheckedFor; // the current and shown names the Delete state was found for
    // Shows the preset box's tooltip: on the desktop, so its text keeps its size at every window size.
    juce::TooltipWindow tooltips{nullptr};
    juce::VBlankAttachment presetNameWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBar)
};

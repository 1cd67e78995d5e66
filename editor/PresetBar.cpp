#include "PresetBar.h"

#include "CanvasLayout.h"

#include "PresetManager.h"
#include "PresetMenuContent.h"
#include "PresetNameLabel.h"

namespace
{
constexpr float presetMessageFontHeight = 22.0f;
const juce::Colour presetMessageColour{0xffff6b5e};
constexpr int refreshRateHz = 10;
constexpr float unavailableIconAlpha = 0.3f;
} // namespace

PresetBar::PresetBar(PresetManager& presetsToUse, EditHistory& history, Controls controlsToUse,
                     const juce::Font& interfaceFont)
    : presets(presetsToUse), editHistory(history), controls(controlsToUse),
      menuFont(interfaceFont.boldened()),
      presetNameWatch(&controls.selector, [this] { followCurrentPreset(); })
{
    auto& selector = controls.selector;
    selector.setJustificationType(juce::Justification::centred);
    selector.setTextWhenNoChoicesAvailable("NO PRESET FOUND");
    selector.setTextWhenNothingSelected("NO PRESET SELECTED");
    auto& message = controls.message;
    message.setFont(interfaceFont.withHeight(presetMessageFontHeight));
    message.setJustificationType(juce::Justification::centred);
    message.setColour(juce::Label::textColourId, presetMessageColour);
    message.setInterceptsMouseClicks(false, false);
    shownPresetGeneration = presets.getCurrentPresetGeneration();
    rebuildPresetList();
    connectControls();
    refreshState();
    startTimerHz(refreshRateHz);
}

PresetBar::~PresetBar()
{
    stopTimer();
}

void PresetBar::connectControls()
{
    controls.selector.onChange = [this] { loadSelectedPreset(); };
    controls.selector.onMenuOpening = [this] { followPresetFolders(); };
    controls.nextButton.onClick = [this] { selectNextPreset(); };
    controls.previousButton.onClick = [this] { selectPreviousPreset(); };
    controls.saveButton.onClick = [this] { openSaveWindow(); };
    controls.deleteButton.onClick = [this] { openDeleteWindow(); };
    controls.saveWindow.saveButton.onClick = [this] { saveTypedPreset(); };
    controls.saveWindow.replaceButton.onClick = [this] { writeTypedPreset(); };
    controls.deleteWindow.deleteButton.onClick = [this] { deleteCurrentPreset(); };
}

void PresetBar::rebuildPresetList()
{
    // Explanations in the menu stay within the box's width, so the menu lines up with the box.
    constexpr float explanationMargin = 60.0f;
    shownListing = presets.getListing();
    PresetMenuContent::fill(controls.selector, shownListing, presets.getFolders().factoryLookedIn(), menuFont,
                            (float)CanvasLayout::presetSelector.getWidth() - explanationMargin);
    selectCurrentPresetQuietly();
    deletableCheckedFor = {};
}

void PresetBar::followPresetFolders()
{
    if (presets.getListing() == shownListing)
        return;
    // The box keeps showing what it showed: nothing, or the current name (also one the folders
    // have no preset of).
    const bool nothingShown =
        controls.selector.getSelectedItemIndex() == -1 && controls.selector.getText().isEmpty();
    rebuildPresetList();
    const auto name = presets.getCurrentPreset();
    if (nothingShown)
        controls.selector.setSelectedItemIndex(-1, juce::dontSendNotification);
    else if (name.isNotEmpty() && controls.selector.getText() != name)
        controls.selector.setText(name, juce::dontSendNotification);
    refreshState();
}

void PresetBar::timerCallback()
{
    refreshState();
}

void PresetBar::refreshState()
{
    const bool modified = presets.isModified();
    auto& selectorProperties = controls.selector.getProperties();
    if ((bool)selectorProperties[PresetNameLabel::modifiedProperty] != modified)
    {
        selectorProperties.set(PresetNameLabel::modifiedProperty, modified);
        controls.selector.repaint();
    }

    // Whether a name is deletable needs a look at the folders: only when the names change.
    const auto names = presets.getCurrentPreset() + "\n" + controls.selector.getText();
    if (names == deletableCheckedFor)
        return;
    deletableCheckedFor = names;
    const bool deletable = canDeleteCurrentPreset();
    controls.deleteButton.setEnabled(deletable);
    controls.deleteButton.setAlpha(deletable ? 1.0f : unavailableIconAlpha);
}

void PresetBar::selectCurrentPresetQuietly()
{
    // The name's first match wins, so a user preset named like a factory one selects the factory item.
    juce::StringArray combined;
    for (int i = 1; i < controls.selector.getNumItems(); ++i)
        combined.add(controls.selector.getItemText(i));
    const int position = combined.indexOf(presets.getCurrentPreset());
    controls.selector.setSelectedItemIndex(position + 1, juce::dontSendNotification);
}

void PresetBar::followCurrentPreset()
{
    const auto generation = presets.getCurrentPresetGeneration();
    if (generation == shownPresetGeneration)
        return;
    shownPresetGeneration = generation;
    showPresetMessage({});

    // What the box shows is what is loaded: no name is no selection, and a name this machine has
    // no preset of (a state from elsewhere) is shown as it is; browsing starts from there.
    const auto name = presets.getCurrentPreset();
    if (name.isEmpty())
    {
        controls.selector.setSelectedItemIndex(-1, juce::dontSendNotification);
        return;
    }
    selectCurrentPresetQuietly();
    if (controls.selector.getText() != name)
        controls.selector.setText(name, juce::dontSendNotification);
}

void PresetBar::loadSelectedPreset()
{
    const int index = controls.selector.getSelectedItemIndex();
    if (index == -1)
        return;
    const auto name = controls.selector.getText();
    editHistory.beginPresetLoad();
    const auto outcome = presets.loadPreset(name);
    editHistory.endPresetLoad();
    if (!outcome)
    {
        // The selector keeps showing what is loaded, so Delete can only ever name that preset.
        // The refused entry is greyed in the menu and the step buttons pass over it.
        controls.selector.setItemEnabled(controls.selector.getItemId(index), false);
        selectCurrentPresetQuietly();
        showPresetMessage(name + ": " + outcome.describe());
        return;
    }
    showPresetMessage({});
    refreshState();
}

void PresetBar::showPresetMessage(const juce::String& text)
{
    controls.message.setText(text, juce::dontSendNotification);
}

void PresetBar::selectPresetIndex(int index)
{
    controls.selector.setSelectedItemIndex(index, juce::sendNotificationAsync);
}

void PresetBar::selectPresetStep(int step)
{
    const int count = controls.selector.getNumItems();
    const int current = controls.selector.getSelectedItemIndex();
    int index = current == -1 ? (step > 0 ? count - 1 : 0) : current;
    for (int tried = 0; tried < count; ++tried)
    {
        index = (index + step + count) % count;
        if (controls.selector.isItemEnabled(controls.selector.getItemId(index)))
        {
            selectPresetIndex(index);
            return;
        }
    }
}

void PresetBar::selectNextPreset()
{
    selectPresetStep(1);
}

void PresetBar::selectPreviousPreset()
{
    selectPresetStep(-1);
}

bool PresetBar::canDeleteCurrentPreset() const
{
    // Only the user preset the bar shows, so Delete can never remove anything else.
    const auto name = presets.getCurrentPreset();
    return name.isNotEmpty() && controls.selector.getText() == name && presets.isDeletable(name);
}

void PresetBar::openSaveWindow()
{
    // The current user preset's name, ready to be kept or typed over; nothing left from before.
    controls.saveWindow.open(canDeleteCurrentPreset() ? presets.getCurrentPreset() : juce::String());
}

void PresetBar::openDeleteWindow()
{
    if (!canDeleteCurrentPreset())
        return;
    controls.deleteWindow.open(presets.getCurrentPreset());
}

void PresetBar::saveTypedPreset()
{
    const auto name = controls.saveWindow.nameEditor.getText();
    auto problem = controls.saveWindow.problemWithName();
    if (problem.isEmpty() && name.trim().isEmpty())
        problem = PresetOutcome{PresetOutcome::Problem::emptyName}.describe();
    if (problem.isNotEmpty())
    {
        refuseTypedName(problem);
        return;
    }
    if (presets.isFactoryName(name))
    {
        refuseTypedName(PresetOutcome{PresetOutcome::Problem::factoryName}.describe());
        return;
    }
    if (presets.hasUserPreset(name))
    {
        // The question names the preset as its file spells it, which saving keeps.
        controls.saveWindow.askToReplace(presets.userPresetNamed(name));
        return;
    }
    writeTypedPreset();
}

void PresetBar::refuseTypedName(const juce::String& problem)
{
    controls.saveWindow.showFailure(problem);
    controls.saveWindow.nameEditor.grabKeyboardFocus();
}

void PresetBar::writeTypedPreset()
{
    const auto name = controls.saveWindow.nameEditor.getText();
    if (const auto outcome = presets.savePreset(name); !outcome)
    {
        // Nothing was written and the current preset is unchanged: keep the dialog and the typed name.
        refuseTypedName(outcome.describe());
        return;
    }
    rebuildPresetList();
    showPresetMessage({});
    controls.saveWindow.nameEditor.clear();
    controls.saveWindow.setVisible(false);
    refreshState();
}

void PresetBar::deleteCurrentPreset()
{
    // Exactly the preset the dialog names, even if the host restored another one meanwhile.
    const auto name = controls.deleteWindow.nameLabel.getText();
    if (const auto outcome = presets.deletePreset(name); !outcome)
    {
        controls.deleteWindow.showFailure(outcome.describe());
        return;
    }
    rebuildPresetList();
    showPresetMessage({});
    // With the current name cleared the selector reads "NO PRESET SELECTED"; the change handler
    // then sees no selection and loads nothing.
    selectPresetIndex(-1);
    controls.deleteWindow.setVisible(false);
    refreshState();
}

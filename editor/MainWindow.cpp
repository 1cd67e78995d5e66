#include "MainWindow.h"

#include "BinaryData.h"
#include "KnobTitles.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "PresetManager.h"
#include "PresetMenuContent.h"
#include "PresetNameLabel.h"

namespace
{
namespace Id = ParameterIds;

juce::Image loadImage(const char* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}

constexpr float valueFontHeight = 32.0f;
constexpr float versionFontHeight = 32.0f;
constexpr float presetMessageFontHeight = 22.0f;
const juce::Colour presetMessageColour{0xffff6b5e};
constexpr int presetBarRefreshRateHz = 10;
constexpr float unavailableIconAlpha = 0.3f;
} // namespace

MainWindow::MainWindow(AudioPluginAudioProcessor& processorToUse)
    : processor(processorToUse),
      background(loadImage(BinaryData::background_png, BinaryData::background_pngSize)),
      ioSliderStyle(loadImage(BinaryData::input_output_slider_png, BinaryData::input_output_slider_pngSize)),
      plateStyle(loadImage(BinaryData::plate_png, BinaryData::plate_pngSize)),
      timeStyle(loadImage(BinaryData::time_png, BinaryData::time_pngSize)),
      driveStyle(loadImage(BinaryData::drive_png, BinaryData::drive_pngSize)),
      mixStyle(loadImage(BinaryData::mix_png, BinaryData::mix_pngSize)),
      smallKnobStyle(loadImage(BinaryData::small_png, BinaryData::small_pngSize)),
      presetSelectorStyle(loadImage(BinaryData::preset_dropdown_png, BinaryData::preset_dropdown_pngSize)),
      bypassButton(loadImage(BinaryData::bypass_button_png, BinaryData::bypass_button_pngSize), true, false),
      modulateButton(loadImage(BinaryData::modulation_button_png, BinaryData::modulation_button_pngSize),
                     true, false),
      versionLabel("Version Number", juce::String("v") + CORVANE_VERSION_STRING),
      saveIcon(loadImage(BinaryData::save_icon_png, BinaryData::save_icon_pngSize)),
      deleteIcon(loadImage(BinaryData::delete_icon_png, BinaryData::delete_icon_pngSize)),
      previousIcon(loadImage(BinaryData::preset_left_button_png, BinaryData::preset_left_button_pngSize)),
      nextIcon(loadImage(BinaryData::preset_right_button_png, BinaryData::preset_right_button_pngSize)),
      inputMeter(&processorToUse.inputLevelLeft, &processorToUse.inputLevelRight),
      outputMeter(&processorToUse.outputLevelLeft, &processorToUse.outputLevelRight),
      presetManager(&processorToUse.getPresetManager()),
      inputClip(&processorToUse.inputLevelLeft, &processorToUse.inputLevelRight),
      outputClip(&processorToUse.outputLevelLeft, &processorToUse.outputLevelRight),
      settings(std::make_unique<EditorSettings>()), editHistory(processorToUse, *presetManager),
      valueBubble(presetSelectorStyle.getFont().withHeight(valueFontHeight)),
      valueEntry(presetSelectorStyle.getFont().withHeight(valueFontHeight)),
      presetNameWatch(this, [this] { followCurrentPreset(); })
{
    bypassAttachment = attach<ButtonAttachment>(Id::bypass, bypassButton);
    modulateAttachment = attach<ButtonAttachment>(Id::modulate, modulateButton);
    inputGainAttachment = attach<SliderAttachment>(Id::inputGain, inputGainSlider);
    outputGainAttachment = attach<SliderAttachment>(Id::outputGain, outputGainSlider);
    mixAttachment = attach<SliderAttachment>(Id::mix, mixSlider);
    timeAttachment = attach<SliderAttachment>(Id::time, timeSlider);
    preDelayAttachment = attach<SliderAttachment>(Id::preDelay, preDelaySlider);
    driveAttachment = attach<SliderAttachment>(Id::drive, driveSlider);
    lowpassAttachment = attach<SliderAttachment>(Id::lowpass, lowpassSlider);
    highpassAttachment = attach<SliderAttachment>(Id::highpass, highpassSlider);
    widthAttachment = attach<SliderAttachment>(Id::width, widthSlider);
    plateAttachment = attach<SliderAttachment>(Id::plate, plateSlider);

    addChildrenInStackingOrder();
    // Clicks on controls that take no keys themselves give the keyboard to the window, for undo.
    setWantsKeyboardFocus(true);
    versionToggle.setAlpha(0.0f);
    versionLabel.setFont(presetSelectorStyle.getFont().withHeight(versionFontHeight));
    presetMenuArea.setComponentID(StylePainting::menuAreaComponentID);
    addAndMakeVisible(presetMenuArea);
    addChildComponent(valueBubble);
    addChildComponent(valueEntry);
    addChildComponent(saveWindow);
    addChildComponent(deleteWindow);

    assignLookAndFeels();
    enableValuePopups();
    giveIconButtonsTheirImages();
    connectPresetBar();
    connectDialogs();
    connectVersionToggle();
    giveSlidersTheirParameterIDs();
    refreshPresetBarState();
    startTimerHz(presetBarRefreshRateHz);
}

MainWindow::~MainWindow()
{
    // An open menu draws with the selector's style, which is about to go.
    presetSelector.hidePopup();
    for (auto* knob : knobs())
        knob->setLookAndFeel(nullptr);
    presetSelector.setLookAndFeel(nullptr);
}

template <typename Attachment, typename Control>
std::unique_ptr<Attachment> MainWindow::attach(const juce::String& parameterID, Control& control)
{
    auto& state = processor.getValueTreeState();
    if (state.getParameter(parameterID) == nullptr)
        return {};
    return std::make_unique<Attachment>(state, parameterID, control);
}

void MainWindow::addChildrenInStackingOrder()
{
    for (auto* child : std::initializer_list<juce::Component*>{
             &bypassButton, &deleteIconButton, &modulateButton, &saveIconButton, &plateSlider, &widthSlider})
        addAndMakeVisible(child);
    addChildComponent(versionLabel);
    for (auto* child : std::initializer_list<juce::Component*>{
             &versionToggle, &previousPresetButton, &nextPresetButton, &inputGainSlider, &outputGainSlider,
             &inputMeter, &outputMeter, &presetSelector, &presetMessage, &inputClip, &outputClip, &mixSlider,
             &timeSlider, &preDelaySlider, &driveSlider, &highpassSlider, &lowpassSlider})
        addAndMakeVisible(child);
}

void MainWindow::assignLookAndFeels()
{
    inputGainSlider.setLookAndFeel(&ioSliderStyle);
    outputGainSlider.setLookAndFeel(&ioSliderStyle);
    for (auto* slider : {&lowpassSlider, &highpassSlider, &widthSlider, &preDelaySlider})
        slider->setLookAndFeel(&smallKnobStyle);
    timeSlider.setLookAndFeel(&timeStyle);
    driveSlider.setLookAndFeel(&driveStyle);
    mixSlider.setLookAndFeel(&mixStyle);
    plateSlider.setLookAndFeel(&plateStyle);
    presetSelector.setLookAndFeel(&presetSelectorStyle);
}

void MainWindow::enableValuePopups()
{
    // The bubble lives on the canvas, so it scales with the window like everything else; the
    // canvas places it clear of the other controls. Time and Plate show their choice in the artwork.
    for (auto* knob : {&mixSlider, &inputGainSlider, &outputGainSlider, &preDelaySlider, &driveSlider,
                       &highpassSlider, &lowpassSlider, &widthSlider})
        knob->showsValue = true;
    connectKnobs();
}

void MainWindow::connectKnobs()
{
    for (auto* knob : knobs())
    {
        knob->onShowValue = [this](Knob& k) { showValueOf(k); };
        knob->onHideValue = [this](Knob&, bool afterAWhile)
        {
            if (afterAWhile)
                valueBubble.hideAfterAWhile();
            else
                valueBubble.hideNow();
        };
        knob->onTypeValue = [this](Knob& k)
        {
            valueBubble.hideNow();
            valueEntry.openFor(k);
        };
    }
}

void MainWindow::showValueOf(Knob& knob)
{
    valueBubble.showFor(knob, knob.getTextFromValue(knob.getValue()), controlsOtherThan(knob),
                        KnobTitles::areas(presetSelectorStyle.getFont()));
}

std::vector<juce::Rectangle<int>> MainWindow::controlsOtherThan(const juce::Component& knob)
{
    std::vector<juce::Rectangle<int>> areas;
    for (auto* child : getChildren())
        if (child != &knob && child != &valueBubble && child != &presetMenuArea && child->isVisible() &&
            child->getBounds() != getLocalBounds())
            areas.push_back(child->getBounds());
    return areas;
}

void MainWindow::giveIconButtonsTheirImages()
{
    setIconButtonImage(saveIconButton, saveIcon);
    setIconButtonImage(deleteIconButton, deleteIcon);
    setIconButtonImage(previousPresetButton, previousIcon);
    setIconButtonImage(nextPresetButton, nextIcon);
}

void MainWindow::connectPresetBar()
{
    presetSelector.setJustificationType(juce::Justification::centred);
    presetSelector.setTextWhenNoChoicesAvailable("NO PRESET FOUND");
    presetSelector.setTextWhenNothingSelected("NO PRESET SELECTED");
    presetMessage.setFont(presetSelectorStyle.getFont().withHeight(presetMessageFontHeight));
    presetMessage.setJustificationType(juce::Justification::centred);
    presetMessage.setColour(juce::Label::textColourId, presetMessageColour);
    presetMessage.setInterceptsMouseClicks(false, false);
    shownPresetGeneration = presetManager->getCurrentPresetGeneration();
    rebuildPresetList();

    presetSelector.onChange = [this] { loadSelectedPreset(); };
    presetSelector.onMenuOpening = [this] { followPresetFolders(); };
    nextPresetButton.onClick = [this] { selectNextPreset(); };
    previousPresetButton.onClick = [this] { selectPreviousPreset(); };
    saveIconButton.onClick = [this] { openSaveWindow(); };
    deleteIconButton.onClick = [this] { openDeleteWindow(); };
}

void MainWindow::connectDialogs()
{
    saveWindow.saveButton.onClick = [this] { saveTypedPreset(); };
    saveWindow.replaceButton.onClick = [this] { writeTypedPreset(); };
    deleteWindow.deleteButton.onClick = [this] { deleteCurrentPreset(); };
}

void MainWindow::connectVersionToggle()
{
    versionToggle.onClick = [this] { versionLabel.setVisible(versionToggle.getToggleState()); };
}

void MainWindow::giveSlidersTheirParameterIDs()
{
    inputGainSlider.setComponentID(Id::inputGain);
    outputGainSlider.setComponentID(Id::outputGain);
    timeSlider.setComponentID(Id::time);
    mixSlider.setComponentID(Id::mix);
    preDelaySlider.setComponentID(Id::preDelay);
    lowpassSlider.setComponentID(Id::lowpass);
    highpassSlider.setComponentID(Id::highpass);
    driveSlider.setComponentID(Id::drive);
    plateSlider.setComponentID(Id::plate);
    widthSlider.setComponentID(Id::width);
}

void MainWindow::paint(juce::Graphics& g)
{
    g.drawImage(background, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination);
}

void MainWindow::resized()
{
    bypassButton.setBounds(CanvasLayout::bypassButton);
    modulateButton.setBounds(CanvasLayout::modulateButton);
    presetSelector.setBounds(CanvasLayout::presetSelector);
    presetMessage.setBounds(CanvasLayout::presetMessage);
    previousPresetButton.setBounds(CanvasLayout::previousPresetButton);
    nextPresetButton.setBounds(CanvasLayout::nextPresetButton);
    saveIconButton.setBounds(CanvasLayout::saveIconButton);
    deleteIconButton.setBounds(CanvasLayout::deleteIconButton);
    timeSlider.setBounds(CanvasLayout::timeSlider);
    plateSlider.setBounds(CanvasLayout::plateSlider);
    mixSlider.setBounds(CanvasLayout::mixSlider);
    preDelaySlider.setBounds(CanvasLayout::preDelaySlider);
    widthSlider.setBounds(CanvasLayout::widthSlider);
    highpassSlider.setBounds(CanvasLayout::highpassSlider);
    lowpassSlider.setBounds(CanvasLayout::lowpassSlider);
    driveSlider.setBounds(CanvasLayout::driveSlider);
    inputGainSlider.setBounds(CanvasLayout::inputGainSlider);
    outputGainSlider.setBounds(CanvasLayout::outputGainSlider);
    inputMeter.setBounds(CanvasLayout::inputMeter);
    outputMeter.setBounds(CanvasLayout::outputMeter);
    inputClip.setBounds(CanvasLayout::inputClip);
    outputClip.setBounds(CanvasLayout::outputClip);
    versionToggle.setBounds(CanvasLayout::versionToggle);
    versionLabel.setBounds(CanvasLayout::versionLabel);
    presetMenuArea.setBounds(
        StylePainting::menuAreaBelow(CanvasLayout::presetSelector, getLocalBounds(), 1.0f));
    saveWindow.setBounds(0, 0, CanvasLayout::width, CanvasLayout::height);
    deleteWindow.setBounds(0, 0, CanvasLayout::width, CanvasLayout::height);
}

bool MainWindow::keyPressed(const juce::KeyPress& key)
{
    return editHistory.handleKey(key);
}

void MainWindow::rebuildPresetList()
{
    // Explanations in the menu stay within the box's width, so the menu lines up with the box.
    constexpr float explanationMargin = 60.0f;
    shownListing = presetManager->getListing();
    PresetMenuContent::fill(presetSelector, shownListing, presetManager->getFolders().factoryLookedIn(),
                            presetSelectorStyle.getPopupMenuFont().boldened(),
                            (float)CanvasLayout::presetSelector.getWidth() - explanationMargin);
    selectCurrentPresetQuietly();
    deletableCheckedFor = {};
}

void MainWindow::followPresetFolders()
{
    if (presetManager->getListing() == shownListing)
        return;
    // The box keeps showing what it showed: nothing, or the current name (also one the folders
    // have no preset of).
    const bool nothingShown =
        presetSelector.getSelectedItemIndex() == -1 && presetSelector.getText().isEmpty();
    rebuildPresetList();
    const auto name = presetManager->getCurrentPreset();
    if (nothingShown)
        presetSelector.setSelectedItemIndex(-1, juce::dontSendNotification);
    else if (name.isNotEmpty() && presetSelector.getText() != name)
        presetSelector.setText(name, juce::dontSendNotification);
    refreshPresetBarState();
}

void MainWindow::timerCallback()
{
    refreshPresetBarState();
}

void MainWindow::refreshPresetBarState()
{
    const bool modified = presetManager->isModified();
    auto& selectorProperties = presetSelector.getProperties();
    if ((bool)selectorProperties[PresetNameLabel::modifiedProperty] != modified)
    {
        selectorProperties.set(PresetNameLabel::modifiedProperty, modified);
        presetSelector.repaint();
    }

    // Whether a name is deletable needs a look at the folders: only when the names change.
    const auto names = presetManager->getCurrentPreset() + "\n" + presetSelector.getText();
    if (names == deletableCheckedFor)
        return;
    deletableCheckedFor = names;
    const bool deletable = canDeleteCurrentPreset();
    deleteIconButton.setEnabled(deletable);
    deleteIconButton.setAlpha(deletable ? 1.0f : unavailableIconAlpha);
}

void MainWindow::selectCurrentPresetQuietly()
{
    // The name's first match wins, so a user preset named like a factory one selects the factory item.
    juce::StringArray combined;
    for (int i = 1; i < presetSelector.getNumItems(); ++i)
        combined.add(presetSelector.getItemText(i));
    const int position = combined.indexOf(presetManager->getCurrentPreset());
    presetSelector.setSelectedItemIndex(position + 1, juce::dontSendNotification);
}

void MainWindow::followCurrentPreset()
{
    const auto generation = presetManager->getCurrentPresetGeneration();
    if (generation == shownPresetGeneration)
        return;
    shownPresetGeneration = generation;
    showPresetMessage({});

    // What the box shows is what is loaded: no name is no selection, and a name this machine has
    // no preset of (a state from elsewhere) is shown as it is; browsing starts from there.
    const auto name = presetManager->getCurrentPreset();
    if (name.isEmpty())
    {
        presetSelector.setSelectedItemIndex(-1, juce::dontSendNotification);
        return;
    }
    selectCurrentPresetQuietly();
    if (presetSelector.getText() != name)
        presetSelector.setText(name, juce::dontSendNotification);
}

void MainWindow::loadSelectedPreset()
{
    const int index = presetSelector.getSelectedItemIndex();
    if (index == -1)
        return;
    const auto name = presetSelector.getText();
    editHistory.beginPresetLoad();
    const auto outcome = presetManager->loadPreset(name);
    editHistory.endPresetLoad();
    if (!outcome)
    {
        // The selector keeps showing what is loaded, so Delete can only ever name that preset.
        // The refused entry is greyed in the menu and the step buttons pass over it.
        presetSelector.setItemEnabled(presetSelector.getItemId(index), false);
        selectCurrentPresetQuietly();
        showPresetMessage(name + ": " + outcome.describe());
        return;
    }
    showPresetMessage({});
    refreshPresetBarState();
}

void MainWindow::showPresetMessage(const juce::String& text)
{
    presetMessage.setText(text, juce::dontSendNotification);
}

void MainWindow::selectPresetIndex(int index)
{
    presetSelector.setSelectedItemIndex(index, juce::sendNotificationAsync);
}

void MainWindow::selectPresetStep(int step)
{
    const int count = presetSelector.getNumItems();
    const int current = presetSelector.getSelectedItemIndex();
    int index = current == -1 ? (step > 0 ? count - 1 : 0) : current;
    for (int tried = 0; tried < count; ++tried)
    {
        index = (index + step + count) % count;
        if (presetSelector.isItemEnabled(presetSelector.getItemId(index)))
        {
            selectPresetIndex(index);
            return;
        }
    }
}

void MainWindow::selectNextPreset()
{
    selectPresetStep(1);
}

void MainWindow::selectPreviousPreset()
{
    selectPresetStep(-1);
}

bool MainWindow::canDeleteCurrentPreset() const
{
    // Only the user preset the bar shows, so Delete can never remove anything else.
    const auto name = presetManager->getCurrentPreset();
    return name.isNotEmpty() && presetSelector.getText() == name && presetManager->isDeletable(name);
}

void MainWindow::openSaveWindow()
{
    // The current user preset's name, ready to be kept or typed over; nothing left from before.
    saveWindow.open(canDeleteCurrentPreset() ? presetManager->getCurrentPreset() : juce::String());
}

void MainWindow::openDeleteWindow()
{
    if (!canDeleteCurrentPreset())
        return;
    deleteWindow.open(presetManager->getCurrentPreset());
}

void MainWindow::saveTypedPreset()
{
    const auto name = saveWindow.nameEditor.getText();
    auto problem = saveWindow.problemWithName();
    if (problem.isEmpty() && name.trim().isEmpty())
        problem = PresetOutcome{PresetOutcome::Problem::emptyName}.describe();
    if (problem.isNotEmpty())
    {
        saveWindow.showFailure(problem);
        saveWindow.nameEditor.grabKeyboardFocus();
        return;
    }
    if (presetManager->isFactoryName(name))
    {
        saveWindow.showFailure(PresetOutcome{PresetOutcome::Problem::factoryName}.describe());
        saveWindow.nameEditor.grabKeyboardFocus();
        return;
    }
    if (presetManager->hasUserPreset(name))
    {
        // The question names the preset as its file spells it, which saving keeps.
        saveWindow.askToReplace(presetManager->userPresetNamed(name));
        return;
    }
    writeTypedPreset();
}

void MainWindow::writeTypedPreset()
{
    const auto name = saveWindow.nameEditor.getText();
    if (const auto outcome = presetManager->savePreset(name); !outcome)
    {
        // Nothing was written and the current preset is unchanged: keep the dialog and the typed name.
        saveWindow.showFailure(outcome.describe());
        saveWindow.nameEditor.grabKeyboardFocus();
        return;
    }
    rebuildPresetList();
    showPresetMessage({});
    saveWindow.nameEditor.clear();
    saveWindow.setVisible(false);
    refreshPresetBarState();
}

void MainWindow::deleteCurrentPreset()
{
    // Exactly the preset the dialog names, even if the host restored another one meanwhile.
    const auto name = deleteWindow.nameLabel.getText();
    if (const auto outcome = presetManager->deletePreset(name); !outcome)
    {
        deleteWindow.showFailure(outcome.describe());
        return;
    }
    rebuildPresetList();
    showPresetMessage({});
    // With the current name cleared the selector reads "NO PRESET SELECTED"; the change handler
    // then sees no selection and loads nothing.
    selectPresetIndex(-1);
    deleteWindow.setVisible(false);
    refreshPresetBarState();
}

/*
 * Builds the plug-in's canvas at a fixed pixel layout and joins its controls to the processor. The
 * constructor loads the artwork, attaches buttons and knobs to their parameters, stacks the
 * children, then hands out styles and callbacks. From there a knob's movement reaches its
 * parameter through its attachment, while its text goes to the shared value bubble through the
 * callbacks set here. Undo keys arrive at the window and go to the edit history, which the preset
 * bar shares. Styles are lent to the controls, so the destructor detaches them before the members
 * go.
 */
#include "MainWindow.h"

#include "BinaryData.h"
#include "KnobTitles.h"
#include "Parameters.h"
#include "PluginProcessor.h"

namespace
{
namespace Id = ParameterIds;

// The framework's cache finds an image by the address of its data, so windows open at the same
// time share one decoded copy instead of decoding the artwork again.
juce::Image loadImage(const char* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}

constexpr float valueFontHeight = 32.0f;
constexpr float versionFontHeight = 32.0f;
} // namespace

// Members are initialised in the order the class declares them, not the order of this list. The
// bubble, the entry field and the preset bar read the selector style's font, so that style has to
// be declared before them.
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
      bypassButton(loadImage(BinaryData::bypass_button_png, BinaryData::bypass_button_pngSize)),
      modulateButton(loadImage(BinaryData::modulation_button_png, BinaryData::modulation_button_pngSize)),
      versionLabel("Version Number", juce::String("v") + CORVANE_VERSION_STRING),
      saveIcon(loadImage(BinaryData::save_icon_png, BinaryData::save_icon_pngSize)),
      deleteIcon(loadImage(BinaryData::delete_icon_png, BinaryData::delete_icon_pngSize)),
      previousIcon(loadImage(BinaryData::preset_left_button_png, BinaryData::preset_left_button_pngSize)),
      nextIcon(loadImage(BinaryData::preset_right_button_png, BinaryData::preset_right_button_pngSize)),
      inputMeter(&processorToUse.inputLevelLeft, &processorToUse.inputLevelRight),
      outputMeter(&processorToUse.outputLevelLeft, &processorToUse.outputLevelRight),
      inputClip(&processorToUse.inputLevelLeft, &processorToUse.inputLevelRight),
      outputClip(&processorToUse.outputLevelLeft, &processorToUse.outputLevelRight),
      settings(std::make_unique<EditorSettings>()),
      editHistory(processorToUse, processorToUse.getPresetManager()),
      valueBubble(presetSelectorStyle.getFont().withHeight(valueFontHeight)),
      valueEntry(presetSelectorStyle.getFont().withHeight(valueFontHeight)),
      presetBar(processorToUse.getPresetManager(), editHistory,
                {presetSelector, presetMessage, previousPresetButton, nextPresetButton, saveIconButton,
                 deleteIconButton, saveWindow, deleteWindow},
                presetSelectorStyle.getFont())
{
    bypassAttachment = attach<ButtonAttachment>(Id::bypass, bypassButton);
    modulateAttachment = attach<ButtonAttachment>(Id::modulate, modulateButton);
    // Attachment i belongs to pair i. Attaching also gives a slider its parameter's range and text
    // conversion, which the value bubble's text relies on.
    const auto knobParameters = knobsWithParameterIDs();
    for (size_t i = 0; i < knobParameters.size(); ++i)
        knobAttachments[i] = attach<SliderAttachment>(knobParameters[i].second, *knobParameters[i].first);

    addChildrenInStackingOrder();
    // Clicks on controls that take no keys themselves give the keyboard to the window, for undo.
    setWantsKeyboardFocus(true);
    // Zero alpha hides the toggle from the eye only: it still counts as visible and takes clicks,
    // which setVisible(false) would stop.
    versionToggle.setAlpha(0.0f);
    versionLabel.setFont(presetSelectorStyle.getFont().withHeight(versionFontHeight));
    presetMenuArea.setComponentID(StylePainting::menuAreaComponentID);
    addAndMakeVisible(presetMenuArea);
    // Added hidden, and after the controls, so that they appear in front of them; the save and
    // delete windows come last and so cover the bubble and the entry field too.
    addChildComponent(valueBubble);
    addChildComponent(valueEntry);
    addChildComponent(saveWindow);
    addChildComponent(deleteWindow);

    assignLookAndFeels();
    enableValuePopups();
    giveIconButtonsTheirImages();
    connectVersionToggle();
    giveSlidersTheirParameterIDs();
}

MainWindow::~MainWindow()
{
    // An open menu draws with the selector's style, which is about to go.
    presetSelector.hidePopup();
    // A component does not own its look-and-feel, and the framework asserts when a style is
    // destroyed while a component still uses it. A control given a style in assignLookAndFeels()
    // must be released here as well.
    for (auto* knob : knobs())
        knob->setLookAndFeel(nullptr);
    presetSelector.setLookAndFeel(nullptr);
}

// Gives an empty pointer when the parameter tree has no such ID; the control is then still shown,
// but moves no parameter.
template <typename Attachment, typename Control>
std::unique_ptr<Attachment> MainWindow::attach(const juce::String& parameterID, Control& control)
{
    auto& state = processor.getValueTreeState();
    if (state.getParameter(parameterID) == nullptr)
        return {};
    return std::make_unique<Attachment>(state, parameterID, control);
}

// A child added later is drawn in front and gets the mouse first where two overlap. The version
// toggle follows its label for this reason: a shown label cannot take the click that hides it
// again.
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
    // This connects the knobs without a bubble too: showsValue holds back only the display, so
    // Time and Plate still accept a typed value.
    connectKnobs();
}

void MainWindow::connectKnobs()
{
    for (auto* knob : knobs())
    {
        knob->onShowValue = [this](Knob& k) { showValueOf(k); };
        // A wheel turn passes true, because no release follows it to end the display; the knob has
        // then already let go of the bubble, and the bubble times its own hiding. The end of a
        // drag or hover passes false.
        knob->onHideValue = [this](Knob&, bool afterAWhile)
        {
            if (afterAWhile)
                valueBubble.hideAfterAWhile();
            else
                valueBubble.hideNow();
        };
        knob->onTypeValue = [this](Knob& k)
        {
            // Hovering may have put the bubble up already, and a press that asks for typing does
            // not hide it.
            valueBubble.hideNow();
            valueEntry.openFor(k);
        };
    }
}

// Runs again for each value change while the bubble is up, so the text and the areas to avoid are
// current. The title areas include the knob's own title.
void MainWindow::showValueOf(Knob& knob)
{
    valueBubble.showFor(knob, knob.getTextFromValue(knob.getValue()), controlsOtherThan(knob),
                        KnobTitles::areas(presetSelectorStyle.getFont()));
}

// Bounds, in canvas coordinates, that the bubble should keep clear of. The bubble itself is left
// out, or its last position would count as an obstacle. A child as large as the canvas, such as
// the save window, is left out because it would leave no free place at all.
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

void MainWindow::connectVersionToggle()
{
    // The label copies the toggle's state instead of flipping its own, so the two cannot drift
    // apart.
    versionToggle.onClick = [this] { versionLabel.setVisible(versionToggle.getToggleState()); };
}

// The one pairing of knobs and parameters, used for both the attachments and the component IDs.
// The size is part of the type: with fewer than ten entries the rest would be null knobs, which
// both loops dereference, and an eleventh needs the size raised, with room in knobAttachments.
std::array<std::pair<Knob*, juce::String>, 10> MainWindow::knobsWithParameterIDs()
{
    return {{{&inputGainSlider, Id::inputGain},
             {&outputGainSlider, Id::outputGain},
             {&mixSlider, Id::mix},
             {&timeSlider, Id::time},
             {&preDelaySlider, Id::preDelay},
             {&driveSlider, Id::drive},
             {&lowpassSlider, Id::lowpass},
             {&highpassSlider, Id::highpass},
             {&widthSlider, Id::width},
             {&plateSlider, Id::plate}}};
}

void MainWindow::giveSlidersTheirParameterIDs()
{
    for (const auto& [knob, parameterID] : knobsWithParameterIDs())
        knob->setComponentID(parameterID);
}

void MainWindow::paint(juce::Graphics& g)
{
    // This placement keeps the image's proportions and covers the whole canvas; if the shapes
    // differ, the excess is cut off at the edges rather than leaving a gap.
    g.drawImage(background, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination);
}

// Positions are canvas constants, so another component size does not move or scale the controls;
// scaling has to come from outside, as a transform. The menu area alone also depends on the
// current bounds.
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
    // These match the local bounds when the component has the canvas's size, which is how
    // controlsOtherThan() recognises them as covers.
    saveWindow.setBounds(0, 0, CanvasLayout::width, CanvasLayout::height);
    deleteWindow.setBounds(0, 0, CanvasLayout::width, CanvasLayout::height);
}

// Keys come here when the focused child has not used them. An undo or redo key counts as used even
// with nothing left to undo; for other keys false lets them travel on to the parent.
bool MainWindow::keyPressed(const juce::KeyPress& key)
{
    return editHistory.handleKey(key);
}

#include "editor/PluginEditor.h"

#include <cmath>

#include "core/Parameters.h"
#include "core/PluginProcessor.h"

namespace
{
// Only the knobs and faders report a parameter; buttons, meters and the preset bar do not.
const juce::StringArray parameterControlIDs{
    ParameterIds::inputGain, ParameterIds::outputGain, ParameterIds::time,     ParameterIds::plate,
    ParameterIds::width,     ParameterIds::mix,        ParameterIds::preDelay, ParameterIds::lowpass,
    ParameterIds::highpass,  ParameterIds::drive};

int heightForWidth(int width)
{
    return (int)((float)width / AudioPluginAudioProcessorEditor::aspectRatio);
}
} // namespace

AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor(AudioPluginAudioProcessor& processorToUse)
    : juce::AudioProcessorEditor(processorToUse), processor(processorToUse), mainWindow(processorToUse)
{
    addAndMakeVisible(mainWindow);
    const int width = mainWindow.getSettings().getWidth();
    getConstrainer()->setFixedAspectRatio((double)aspectRatio);
    setSize(width, heightForWidth(width));
    setResizable(true, true);
    // Applying the limits brings a remembered width from elsewhere back into range, keeping the ratio.
    setResizeLimits(minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    // The constrainer rounds the height; the window opens at the truncated height (567 at 1018).
    setSize(getWidth(), heightForWidth(getWidth()));
}

AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor()
{
    mainWindow.getSettings().setWidth(getWidth());
}

void AudioPluginAudioProcessorEditor::resized()
{
    mainWindow.setBounds(0, 0, MainWindow::canvasWidth, MainWindow::canvasHeight);
    mainWindow.setTransform(juce::AffineTransform::scale((float)getWidth() / (float)MainWindow::canvasWidth));
}

int AudioPluginAudioProcessorEditor::getControlParameterIndex(juce::Component& component)
{
    const auto id = component.getComponentID();
    if (!parameterControlIDs.contains(id))
        return -1;
    for (auto* parameter : processor.getParameters())
        if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter))
            if (withID->paramID == id)
                return withID->getParameterIndex();
    return -1;
}

void AudioPluginAudioProcessorEditor::setScaleFactor(float newScale)
{
    if (!std::isfinite(newScale) || newScale <= 0.0f)
        return;
    juce::AudioProcessorEditor::setScaleFactor(newScale);
}

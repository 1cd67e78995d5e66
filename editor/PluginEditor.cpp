#include "PluginEditor.h"

#include <cmath>

#include "Parameters.h"
#include "PluginProcessor.h"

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

juce::AudioProcessorEditor* AudioPluginAudioProcessorEditor::create(AudioPluginAudioProcessor& processor)
{
    return new AudioPluginAudioProcessorEditor(processor);
}

AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor(AudioPluginAudioProcessor& processorToUse)
    : juce::AudioProcessorEditor(processorToUse), processor(processorToUse), mainWindow(processorToUse)
{
    addAndMakeVisible(mainWindow);
    const int width = mainWindow.getSettings().getWidth();
    constrainer.setFixedAspectRatio((double)aspectRatio);
    constrainer.setSizeLimits(minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    setConstrainer(&constrainer);
    setSize(width, heightForWidth(width));
    setResizable(true, true);
    // Applying the limits brings a remembered width from elsewhere back into range, keeping the ratio.
    setBoundsConstrained(getBounds());
}

AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor()
{
    mainWindow.getSettings().setWidth(getWidth());
}

void AudioPluginAudioProcessorEditor::FittingConstrainer::checkBounds(
    juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
    const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom,
    bool isStretchingRight)
{
    const bool heightGiven = isStretchingTop || isStretchingBottom;
    const bool widthGiven = isStretchingLeft || isStretchingRight;
    if (heightGiven != widthGiven)
    {
        juce::ComponentBoundsConstrainer::checkBounds(bounds, previousBounds, limits, isStretchingTop,
                                                      isStretchingLeft, isStretchingBottom,
                                                      isStretchingRight);
        return;
    }

    // The widest canvas whose height fits, so that fitting a fitted size changes nothing.
    int width = juce::jmin(bounds.getWidth(),
                           (int)std::ceil((double)(bounds.getHeight() + 1) * getFixedAspectRatio()));
    while (width > getMinimumWidth() && heightForWidth(width) > bounds.getHeight())
        --width;
    width = juce::jlimit(getMinimumWidth(), getMaximumWidth(), width);
    const int height = heightForWidth(width);
    const int x = isStretchingLeft ? bounds.getRight() - width : bounds.getX();
    const int y = isStretchingTop ? bounds.getBottom() - height : bounds.getY();
    bounds = {x, y, width, height};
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

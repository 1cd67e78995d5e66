#include "PluginEditor.h"

#include <cmath>

#include "BinaryData.h"
#include "CanvasSurround.h"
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

// The colour of the artwork the canvas draws (MainWindow) near its edges: the artwork is fixed, so
// it is measured once, at the first window opened (message thread).
juce::Colour panelColour()
{
    static const auto colour = CanvasSurround::panelColourNearEdges(
        juce::ImageCache::getFromMemory(BinaryData::background_png, BinaryData::background_pngSize));
    return colour;
}
} // namespace

juce::AudioProcessorEditor* AudioPluginAudioProcessorEditor::create(AudioPluginAudioProcessor& processor)
{
    return new AudioPluginAudioProcessorEditor(processor);
}

AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor(AudioPluginAudioProcessor& processorToUse)
    : juce::AudioProcessorEditor(processorToUse), processor(processorToUse), constrainer(*this),
      mainWindow(processorToUse), surroundColour(panelColour())
{
    setOpaque(true);
    addAndMakeVisible(mainWindow);
    // A remembered width from elsewhere is brought back into range, keeping the ratio.
    const int width = juce::jlimit(minimumWidth, maximumWidth, mainWindow.getSettings().getWidth());
    constrainer.setFixedAspectRatio((double)aspectRatio);
    constrainer.setSizeLimits(minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    setConstrainer(&constrainer);
    setSize(width, heightForWidth(width));
    setResizable(true, true);
}

AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor()
{
    // The canvas's width: the size the user sees, whatever shape the host last gave the window.
    mainWindow.getSettings().setWidth((int)std::lround(canvasArea().getWidth()));
}

void AudioPluginAudioProcessorEditor::FittingConstrainer::checkBounds(juce::Rectangle<int>& bounds,
                                                                      const juce::Rectangle<int>&,
                                                                      const juce::Rectangle<int>&,
                                                                      bool isStretchingTop,
                                                                      bool isStretchingLeft, bool, bool)
{
    const auto* corner = editor.resizableCorner.get();
    if (corner == nullptr || !corner->isMouseButtonDown())
    {
        bounds.setSize(juce::jmax(getMinimumWidth(), bounds.getWidth()),
                       juce::jmax(getMinimumHeight(), bounds.getHeight()));
        return;
    }

    const int width = CanvasSurround::widestFittingWidth(bounds, AudioPluginAudioProcessorEditor::aspectRatio,
                                                         getMinimumWidth(), getMaximumWidth());
    const int height = heightForWidth(width);
    const int x = isStretchingLeft ? bounds.getRight() - width : bounds.getX();
    const int y = isStretchingTop ? bounds.getBottom() - height : bounds.getY();
    bounds = {x, y, width, height};
}

void AudioPluginAudioProcessorEditor::paint(juce::Graphics& g)
{
    // Under the canvas too: its scaled bottom row covers a pixel only in part.
    g.fillAll(surroundColour);
}

juce::Rectangle<float> AudioPluginAudioProcessorEditor::canvasArea() const
{
    return CanvasSurround::centredCanvas(getLocalBounds(), aspectRatio, minimumWidth, maximumWidth);
}

void AudioPluginAudioProcessorEditor::resized()
{
    const auto canvas = canvasArea();
    mainWindow.setBounds(0, 0, MainWindow::canvasWidth, MainWindow::canvasHeight);
    mainWindow.setTransform(juce::AffineTransform::scale(canvas.getWidth() / (float)MainWindow::canvasWidth)
                                .translated(canvas.getX(), canvas.getY()));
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

// What the processor answers to the host and its format wrappers, apart from audio and state.
#include "PluginProcessor.h"

const juce::String AudioPluginAudioProcessor::getName() const
{
    return "Corvane";
}

// The single program carries the plug-in's name: VST3 hosts list the program in the wrapper's
// program list and the SDK's validator refuses an unnamed one. The name stays the same whatever
// preset is loaded, as hosts read program names once (the framework tells them of no change).
const juce::String AudioPluginAudioProcessor::getProgramName(int index)
{
    return index == 0 ? getName() : juce::String();
}

bool AudioPluginAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorEditor* AudioPluginAudioProcessor::createEditor()
{
    return editorFactory != nullptr ? editorFactory(*this) : nullptr;
}

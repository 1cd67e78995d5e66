// The plug-in as the format wrappers create it: the processor, and the window it opens. This is
// the one place that sees both, so the processor never depends on the editor.
#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"

juce::AudioProcessorEditor* createPluginEditor(AudioPluginAudioProcessor& processor)
{
    return new AudioPluginAudioProcessorEditor(processor);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AudioPluginAudioProcessor();
}

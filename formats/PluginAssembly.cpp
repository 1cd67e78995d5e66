// The plug-in as the format wrappers create it: the processor with the window it opens. This is
// the one place that sees both, so the processor never depends on the editor.
#include "PluginEditor.h"
#include "PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AudioPluginAudioProcessor(&AudioPluginAudioProcessorEditor::create);
}

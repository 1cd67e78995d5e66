#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The LV2 control input ports that carry the plug-in's parameters, one per parameter in the
// processor's order, after the framework's own ports (audio inputs and outputs, then control in,
// control out, latency, free-wheeling and enabled). Shared by the Turtle writer and the module.
namespace Lv2ControlPorts
{
inline int firstIndex(const juce::AudioProcessor& processor)
{
    return processor.getTotalNumInputChannels() + processor.getTotalNumOutputChannels() + 5;
}

// An LV2 symbol must be a C identifier: the parameter ID with anything else as '_'.
inline juce::String symbol(const juce::RangedAudioParameter& parameter)
{
    juce::String symbol;
    for (auto character : parameter.getParameterID())
        symbol += juce::CharacterFunctions::isLetterOrDigit(character) && character < 128
                      ? juce::String::charToString(character)
                      : juce::String("_");
    return symbol;
}
} // namespace Lv2ControlPorts

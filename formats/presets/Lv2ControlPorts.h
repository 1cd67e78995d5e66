#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Parameters.h"

// The LV2 control input ports that carry the plug-in's parameters. The framework's own ports come
// first (audio inputs and outputs, then control in, control out, latency, free-wheeling and
// enabled); its "enabled" port, designated lv2:enabled, is the host's bypass and carries "Bypass"
// the other way round (1 = processing, 0 = bypassed), so hosts switch the plug-in's own soft
// bypass. Every other parameter has a port of its own after the framework's, in the processor's
// order. Shared by the Turtle writer and the module.
namespace Lv2ControlPorts
{
inline int firstIndex(const juce::AudioProcessor& processor)
{
    return processor.getTotalNumInputChannels() + processor.getTotalNumOutputChannels() + 5;
}

// The framework's "enabled" port is the last of its own.
inline int enabledIndex(const juce::AudioProcessor& processor)
{
    return firstIndex(processor) - 1;
}

inline const juce::String enabledSymbol{"enabled"};

inline bool isCarriedByEnabledPort(const juce::RangedAudioParameter& parameter)
{
    return parameter.getParameterID() == ParameterIds::bypass;
}

// The port of each parameter, in the processor's order.
inline std::vector<int> portIndices(const juce::AudioProcessor& processor)
{
    std::vector<int> indices;
    int next = firstIndex(processor);
    for (auto* parameter : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameter);
        indices.push_back(ranged != nullptr && isCarriedByEnabledPort(*ranged) ? enabledIndex(processor)
                                                                               : next++);
    }
    return indices;
}

// A parameter's plain value as its port carries it, and back.
inline float portValue(const juce::RangedAudioParameter& parameter, float plain)
{
    return isCarriedByEnabledPort(parameter) ? (plain >= 0.5f ? 0.0f : 1.0f) : plain;
}

inline float plainValue(const juce::RangedAudioParameter& parameter, float port)
{
    return isCarriedByEnabledPort(parameter) ? (port > 0.5f ? 0.0f : 1.0f) : port;
}

// An LV2 symbol must be a C identifier: the parameter ID with anything else as '_'.
inline juce::String symbol(const juce::RangedAudioParameter& parameter)
{
    if (isCarriedByEnabledPort(parameter))
        return enabledSymbol;
    juce::String symbol;
    for (auto character : parameter.getParameterID())
        symbol += juce::CharacterFunctions::isLetterOrDigit(character) && character < 128
                      ? juce::String::charToString(character)
                      : juce::String("_");
    return symbol;
}
} // namespace Lv2ControlPorts

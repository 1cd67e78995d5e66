#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <optional>

// Command line of corvane-render, parsed and checked before any file is touched.
struct RenderOptions
{
    juce::File input;
    juce::File output;
    std::optional<juce::File> preset;
    std::map<juce::String, float> parameterValues; // by parameter ID, plain values
    double tailSeconds = 0.0;
    bool showProgress = true;
};

struct ParsedOptions
{
    std::optional<RenderOptions> options;
    juce::String error; // set when options is empty and the program should fail
    bool helpRequested = false;
};

ParsedOptions parseRenderOptions(const juce::StringArray& arguments,
                                 juce::AudioProcessorValueTreeState& state);

juce::String renderUsage(juce::AudioProcessorValueTreeState& state);

// "Pre Delay" -> "pre-delay": the option name under which a parameter is set.
juce::String optionNameForParameter(const juce::String& parameterId);

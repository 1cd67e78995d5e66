#pragma once

#include <juce_core/juce_core.h>

#include <iterator>

// What a host must find in the built plug-in module, whichever platform it was built for: the
// identity, the VST3 classes, the parameters and their texts, the latency and the window's size.
// The host cases of this folder, which the Linux host tests (tests/hosting) and the Windows host
// test (tests/windows) both run, and each platform's own cases check their module against these.
// They are stated here, not taken from the plug-in's sources, so that a change of what hosts see
// shows up as a failing host test.
namespace HostExpectations
{
// Identity, as the VST3 factory, the plug-in description and the version resource give it.
inline const juce::String pluginName{"Corvane"};
inline const juce::String vendor{"Quenmark"};
inline const juce::String version{"1.0.3"};
inline const juce::String category{"Fx|Reverb"};
constexpr int inputChannels = 2;
constexpr int outputChannels = 2;

// The VST3 factory's classes, in order: category, sub-categories, and the first two words of the
// class ID. Every class ID ends in the manufacturer and plug-in codes.
struct Vst3Class
{
    const char* category;
    const char* subCategories;
    juce::uint32 word1, word2;
};
inline constexpr Vst3Class vst3Classes[]{
    {"Audio Module Class", "Fx|Reverb", 0xABCDEF01, 0x9182FAEB},
    {"Component Controller Class", "Fx|Reverb", 0xABCDEF01, 0x1234ABCD},
    {"Plugin Compatibility Class", "", 0xABCDEF01, 0xC0DEF00D},
};
constexpr int vst3ClassCount = (int)std::size(vst3Classes);
inline constexpr char classIdCodes[] = "QnmkCrvn";
// Any number of instances.
constexpr int vst3ClassCardinality = 0x7FFFFFFF;

// The plug-in's parameters in the order hosts index them; each one's ID is also its name.
inline const juce::StringArray parameterIds{"Bypass",  "Input Gain", "Output Gain", "Time",
                                            "Mix",     "Plate",      "Width",       "Pre Delay",
                                            "Lowpass", "Highpass",   "Modulate",    "Drive"};
constexpr int parameterCount = 12;

// "Bypass" is the host's bypass too: the VST3 module flags it as the bypass parameter and lists
// nothing after the plug-in's parameters (no second "Bypass" of the wrapper's, ID 'byps').
constexpr int vst3ParameterCount = parameterCount;
constexpr int bypassIndex = 0;
constexpr juce::uint32 wrapperBypassParameterId = 0x62797073u;

// What a VST3 host derives from a parameter's string ID: hash × 31 + code point, top bit cleared.
inline juce::uint32 vst3ParameterId(const juce::String& id)
{
    juce::uint32 hash = 0;
    for (auto character : id)
        hash = hash * 31 + (juce::uint32)character;
    return hash & 0x7fffffff;
}

// The texts a host shows for each parameter at its default, in host order.
inline constexpr const char* defaultTexts[parameterCount]{"Off",  "0.00dB", "0.00dB", "2.5 sec", "30%", "EMT",
                                                          "100%", "2.80ms", "Off",    "Off",     "On",  "0%"};

// Texts at the ends of the ranges and between: parameter index, normalised value, text.
struct ParameterText
{
    int index;
    float normalised;
    const char* text;
};
inline constexpr ParameterText parameterTexts[]{
    {1, 0.0f, "-18.00dB"}, {2, 1.0f, "18.00dB"}, {3, 1.0f, "8 sec"},    {4, 1.0f, "100%"},
    {5, 0.0f, "Black"},    {6, 1.0f, "200%"},    {7, 1.0f, "500.00ms"}, {8, 0.0f, "20Hz"},
    {9, 1.0f, "20000Hz"},  {11, 0.5f, "50%"},    {11, 1.0f, "100%"},    {0, 1.0f, "On"},
};

// The steps a host sees (the VST3 step count + 1): Time's seven decay times, Plate's five plates,
// two for the switches; 0 for continuous parameters.
inline constexpr int parameterSteps[parameterCount]{2, 0, 0, 7, 0, 5, 0, 0, 0, 0, 2, 0};

// The reported latency is the dry path's delay, 1.5 ms in whole samples: 66 at 44.1 kHz, 72 at
// 48 kHz, 144 at 96 kHz.
inline int latencySamplesAt(double sampleRate)
{
    return (int)(sampleRate * 0.0015);
}

// The window opens at this size when no width is remembered.
constexpr int editorWidth = 1018;
constexpr int editorHeight = 567;
} // namespace HostExpectations

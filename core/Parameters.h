#pragma once

#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

// The parameter IDs are at once the display names, the editor's component IDs and the keys under
// which presets and saved projects store the values.
namespace ParameterIds
{
inline const juce::String bypass{"Bypass"};
inline const juce::String inputGain{"Input Gain"};
inline const juce::String outputGain{"Output Gain"};
inline const juce::String time{"Time"};
inline const juce::String mix{"Mix"};
inline const juce::String plate{"Plate"};
inline const juce::String width{"Width"};
inline const juce::String preDelay{"Pre Delay"};
inline const juce::String lowpass{"Lowpass"};
inline const juce::String highpass{"Highpass"};
inline const juce::String modulate{"Modulate"};
inline const juce::String drive{"Drive"};

// Host-visible order: the parameter indices hosts see.
inline const juce::StringArray registrationOrder{bypass, inputGain, outputGain, time,     mix,      plate,
                                                 width,  preDelay,  lowpass,    highpass, modulate, drive};
} // namespace ParameterIds

namespace Parameters
{
// The value-tree type of the parameter tree: the root tag of saved state and preset files.
inline const juce::Identifier treeType{"op"};

// Every parameter carries version hint 1, so hosts keep automation across releases.
constexpr int versionHint = 1;

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

// Value texts shown by hosts and the editor's bubbles, rounded to the digits they show. Every
// percentage is a whole number; the unit follows the number without a space.
juce::String gainText(float decibels);
juce::String mixText(float value);
juce::String widthText(float value);
juce::String preDelayText(float milliseconds);
juce::String lowpassText(float hertz);
juce::String highpassText(float hertz);
juce::String driveText(float value);

// What Time and Plate select, by index: the decay time as the window's readout shows it ("1 sec",
// "2.5 sec", "8 sec") and the plate's name ("Black" .. "Stretched - Black").
juce::String timeText(float index);
juce::String plateText(float index);

// A number of seconds: a decimal number alone or followed by s, sec, secs, second, seconds or ms
// (any case): "2.5", "3s", "8 sec", "2500 ms". Nothing for any other text.
std::optional<double> secondsIn(const juce::String& text);
// The index of the decay time nearest to a number of seconds; halfway goes to the shorter one.
int nearestTimeIndex(double seconds);
// The index of the plate a text names, in any case ("drum", "OPEN LARGE"); nothing for another text.
std::optional<int> plateIndexNamed(const juce::String& text);

// The value, in the parameter's own unit, that a typed or host text stands for: a decimal number,
// optionally followed by the unit its value texts show ("22", "22%", "-3.5 dB", "2.5kHz"), or
// "Off" for the filters. Percentages and numbers typed without their unit are read as the texts
// show them (Mix "22" is 0.22). Time reads seconds (secondsIn) as the nearest decay time's index,
// Plate a plate's name as its index; neither reads a bare index. Nothing for any other text;
// the value is not limited to the range.
std::optional<float> valueForText(const juce::String& parameterID, const juce::String& text);
} // namespace Parameters

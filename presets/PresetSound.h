#pragma once

#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

// A sound as the parameters hold it: every parameter's normalised value, in the state's parameter
// order, leaving out the parameters a preset never changes (the session's Bypass). The changed-
// sound mark compares the live sound with the one the current preset's file stores.
namespace PresetSound
{
using Values = std::vector<float>;

// The live sound.
Values current(const juce::AudioProcessorValueTreeState& state, const juce::StringArray& leftOut);

// The sound a parameter tree (PresetFiles::toParameterTree) stores, as loading it leaves the
// parameters: a parameter without a usable value takes its default, and each value goes through
// the parameter's own limits and steps (a Plate of 2.4 is held as 2, a Mix of 3 as 1).
Values stored(const juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state,
              const juce::StringArray& leftOut);

// Every parameter at its default: INITIALIZE's sound, and the sound of a fresh instance.
Values defaults(const juce::AudioProcessorValueTreeState& state, const juce::StringArray& leftOut);

// True when a parameter lies more than a millionth of its travel from the other sound's value,
// or either value is not a number. A millionth is below anything a control or a host sets on
// purpose, yet above what a value's trips between plain and normalised single-precision numbers
// can move it (a few units of 1e-7).
bool differ(const Values& a, const Values& b);
} // namespace PresetSound

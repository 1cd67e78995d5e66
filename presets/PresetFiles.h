#pragma once

#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "GuardedReader.h"

// Preset files on disk and the mapping every parameter tree from outside passes before it replaces
// the live one. The same mapping serves host state chunks: an input is parsed whole by the guarded
// reader and only then applied, so an input that does not parse changes nothing.
namespace PresetFiles
{
inline constexpr const char* extension = ".preset";

// Root attribute of a saved host state that carries the current preset's name.
inline const juce::Identifier presetNameProperty{"presetName"};

// A name that can safely become a file name directly inside a preset folder: not empty, no path
// separator, no drive colon, no "..", no leading dot or tilde, no control character. Names from a
// restored host state can hold any text, so every file operation goes through this check.
bool isSafeName(const juce::String& name);

// name + ".preset" directly inside folder, or nothing when the name is unsafe.
std::optional<juce::File> fileFor(const juce::File& folder, const juce::String& name);

// Names of the "*.preset" files directly inside folder (files only, hidden ones included, no
// sub-folders), leaving out names that could not be loaded back, in the menu's order
// (PresetNames::sortForListing).
juce::StringArray listNames(const juce::File& folder);

// Turns a parsed document into a tree fit for applyParameterTree, carrying exactly `type` as its
// type whatever the root is called. Everything the document holds stays in the tree except what
// the framework would apply to a parameter and get wrong. The framework applies every direct child
// with an "id" naming a parameter, whatever the child's tag, so every such child's "value" must be
// a finite number in the framework's own reading; any other value is dropped, and that parameter
// then takes its default. Of several children naming one parameter only the last, the one the
// framework keeps the parameter tied to, stays. Safe on any thread: it reads only the state's
// fixed set of parameters.
juce::ValueTree toParameterTree(const juce::XmlElement& xml, const juce::Identifier& type,
                                const juce::AudioProcessorValueTreeState& state);

// Makes a tree from toParameterTree the live one (the framework's replaceState) and leaves every
// parameter at exactly the value its child holds wherever the parameter can hold that value, so
// that a saved state or preset restores to the very values that were saved, in any instance.
void applyParameterTree(juce::AudioProcessorValueTreeState& state, const juce::ValueTree& tree);

// True when the framework reads the whole text as one finite single-precision number.
bool isFiniteNumber(const juce::String& text);

struct ReadResult
{
    juce::ValueTree tree; // invalid when refused
    GuardedReader::Refusal refusal = GuardedReader::Refusal::none;
};

// Reads a preset file through the guarded reader and maps it with toParameterTree.
ReadResult read(const juce::File& file, const juce::Identifier& type,
                const juce::AudioProcessorValueTreeState& state);

// Writes the current parameter tree in the framework's default XML layout into a temporary file
// beside the target and moves it over the target, so the target is replaced whole or not at all.
// Returns 0, or the system's error number of the step that failed (EACCES, ENOSPC, ...).
int write(juce::AudioProcessorValueTreeState& state, const juce::File& file);

// Removes a preset file. Returns 0 (also when there was none), or the system's error number;
// EISDIR for a folder of that name, which is never removed.
int remove(const juce::File& file);
} // namespace PresetFiles

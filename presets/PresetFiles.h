#pragma once

#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

// Preset files on disk and the checks every parameter tree passes before it replaces the live one.
// The same checks guard host state chunks: a tree from a file or a project is parsed and
// validated whole, and only then applied, so a rejected input changes nothing.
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
// sub-folders), leaving out names that could not be loaded back, in natural order.
juce::StringArray listNames(const juce::File& folder);

// Parses XML text from outside (a preset file, a host's state chunk) with the framework's reader,
// after refusing what that reader cannot survive: in JUCE 7.0.5 a processing instruction followed
// by text inside an element makes it loop forever, a DTD can smuggle such text in through an
// entity, and its recursion follows the nesting depth of the document. None of these occur in
// anything the plug-in writes. Returns nullptr for refused or malformed text.
std::unique_ptr<juce::XmlElement> parse(const juce::String& text);

// The same for raw bytes of UTF-8 text, read up to the first 0 byte. Bytes that are not valid
// UTF-8 are refused: the framework's strings trust their encoding and would read past the end.
std::unique_ptr<juce::XmlElement> parseUtf8(const void* bytes, size_t size);

// Turns a parsed document into a tree fit for replaceState: the root must be the parameter
// tree's type (any letter case) and every value given for a parameter of state a finite decimal
// number. The result carries exactly `type` as its type. Returns an invalid tree when rejected.
// Safe on any thread: it reads only the state's fixed set of parameters.
juce::ValueTree toParameterTree(const juce::XmlElement& xml, const juce::Identifier& type,
                                const juce::AudioProcessorValueTreeState& state);

// Reads and validates a preset file; an invalid tree when it cannot be read or is rejected.
juce::ValueTree read(const juce::File& file, const juce::Identifier& type,
                     const juce::AudioProcessorValueTreeState& state);

// Writes the current parameter tree in the framework's default XML layout. The framework writes a
// temporary file beside the target and moves it over, so the target is replaced whole or not at all.
bool write(juce::AudioProcessorValueTreeState& state, const juce::File& file);
} // namespace PresetFiles

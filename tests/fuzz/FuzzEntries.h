#pragma once

#include <cstddef>
#include <cstdint>

// The readers of outside input as the fuzzers and the regression runner feed them: each takes one
// input, runs it through the plug-in's own code and stops the process (std::abort) when the
// result breaks a rule that holds for every input. Crashes, hangs and sanitizer reports are
// caught by whoever runs them.
namespace FuzzEntries
{
// Builds what the entries keep for the whole run (the framework, a processor, scratch folders), so
// that the first input is not charged with it.
void prepare();

// AudioPluginAudioProcessor::setStateInformation with the bytes as the host's chunk. Afterwards
// every parameter is finite and inside its range, and the state the plug-in then saves restores
// the same values.
int restoreState(const std::uint8_t* data, std::size_t size);

// PresetManager::loadPreset of a file holding the bytes. Afterwards every parameter is finite and
// inside its range; a refused file changed neither the parameters nor the current name.
int loadPreset(const std::uint8_t* data, std::size_t size);

// EditorSettings reading a settings file holding the bytes, then storing a width and reading it
// back: whatever else the file held, the stored width is what is read.
int readSettings(const std::uint8_t* data, std::size_t size);
} // namespace FuzzEntries

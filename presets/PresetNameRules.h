#pragma once

#include <juce_core/juce_core.h>

// What a preset name typed for saving may be, checked before anything is written, so the Save
// dialog can keep the name as typed and say what is wrong with it.
namespace PresetNameRules
{
// Characters, after surrounding spaces: a file name of this length plus the extension fits every
// system presets travel between (255 bytes on Linux and macOS even in four-byte characters, and
// inside Windows's path limit below the deepest documents folder).
constexpr int maximumLength = 64;

// Every character a file name can hold except the path separators of those systems, the drive
// colon and control characters.
bool isAllowedCharacter(juce::juce_wchar character);

// The name's refused characters, each named once ("\"/\" CANNOT BE PART OF A NAME"), or its length
// over the limit; empty when neither applies (an empty name is the caller's own message).
juce::String problemWith(const juce::String& name);
} // namespace PresetNameRules

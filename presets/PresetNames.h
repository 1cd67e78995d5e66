#pragma once

#include <juce_core/juce_core.h>

#include "PresetOutcome.h"

// What a preset name may be, when two names are one, and the order the menu lists names in.
// A name is its file's name without ".preset" (PresetFiles::fileFor), so the rules keep every
// name a file name on every system the presets travel between.
namespace PresetNames
{
// Longest name accepted for saving, in characters: with ".preset" and the deepest preset folder
// (a Windows user's application-data path) it stays inside every file system's 255-character
// name limit and Windows' 260-character path limit.
inline constexpr int maximumLength = 64;

// The name a typed text is saved under: without white space around it.
juce::String tidied(const juce::String& typed);

// Characters a name never holds: path separators, the drive colon and control characters.
bool isAllowedCharacter(juce::juce_wchar c) noexcept;

// The refused characters of a text, each once, in the order they first appear.
juce::String refusedCharactersIn(const juce::String& text);

// Why the tidied text cannot be saved as a name, or Problem::none: empty, longer than
// maximumLength, holding refused characters, or a name the system reserves (PresetFiles::isSafeName).
PresetOutcome::Problem problemForSaving(const juce::String& typed);

// True when two names name one preset: equal once tidied, whatever their case. Accents count:
// "Eclat" and "Éclat" are different words, and different files on every system, while names that
// differ in case only are one file on Windows' and macOS's file systems.
bool sameName(const juce::String& a, const juce::String& b);

// The menu's order: natural (digit runs by their value, so "Batch 2" comes before "Batch 10"),
// ignoring case and accents, so "Éclat" stands beside "Eclat"; white space and signs before digits,
// digits before letters, Latin letters before other scripts. Names that fold alike are ordered by
// their accents and then their case, so the order never depends on the folder's.
int compareForListing(const juce::String& a, const juce::String& b);
void sortForListing(juce::StringArray& names);
} // namespace PresetNames

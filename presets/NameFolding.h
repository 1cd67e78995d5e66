#pragma once

#include <juce_core/juce_core.h>

// Case and accent folding of preset names, the same in every host. The framework's own case
// functions go through the C library's wide-character tables, which follow the host's locale: in
// the "C" locale many hosts run in, "é" has no upper case and is no letter at all. These tables
// cover the scripts preset names are written in here: Latin (Basic, Latin-1 Supplement and
// Extended-A, from the Unicode character database's case mappings and canonical decompositions),
// Greek and Cyrillic (case only). Other characters stay as they are.
namespace NameFolding
{
// The lower-case form of a character (a Unicode simple case mapping), accents kept.
juce::juce_wchar lowerCase(juce::juce_wchar c) noexcept;

// The name in lower case, accents kept: "Vocal Plate" and "vocal plate" fold alike, "Éclat" and
// "Eclat" do not.
juce::String withoutCase(const juce::String& name);

// The name in lower case without accents, ligatures spelled out ("Æ" as "ae", "ß" as "ss") and
// combining marks dropped: "Éclat", "éclat" and "Eclat" all fold to "eclat".
juce::String withoutCaseOrAccents(const juce::String& name);
} // namespace NameFolding

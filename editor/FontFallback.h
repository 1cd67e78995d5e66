#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The framework draws a character the interface font lacks from one fixed fallback face, which has
// no Japanese, Chinese or many other scripts, so a preset named in them would show as empty boxes.
// Texts the interface font cannot draw whole are drawn in a system face that has every one of
// their characters, found through the system's font configuration. Message thread only.
namespace FontFallback
{
// True when the interface font has a glyph for every character of the text.
bool interfaceFontCovers(const juce::String& text);

// `interfaceFont` when the interface font covers the text; otherwise a system face that has every
// character, at the same height; `interfaceFont` again when the system has none.
juce::Font forText(const juce::String& text, const juce::Font& interfaceFont);
} // namespace FontFallback

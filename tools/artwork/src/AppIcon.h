#pragma once

#include <juce_graphics/juce_graphics.h>

// The standalone application's icon, from the same hardware vocabulary as the editor: a square
// of brushed panel metal with rounded corners carrying the unit's amber-indexed knob and its
// name's initial. Transparent outside the rounded square, as desktop icons are.
juce::Image drawAppIcon(int size);

// Writes the icon at `size` pixels square as PNG; false with a message on failure.
bool writeAppIcon(int size, const juce::File& file, juce::String& error);

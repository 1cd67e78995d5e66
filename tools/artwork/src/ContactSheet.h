#pragma once

#include <juce_graphics/juce_graphics.h>

// A single review picture of the artwork in a folder: the editor assembled from its pieces at
// full and at the smallest window size, both dialogs, and sample frames of every strip.
bool writeContactSheet(const juce::File& imageFolder, const juce::File& output, juce::String& error);

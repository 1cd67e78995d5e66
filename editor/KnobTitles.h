#pragma once

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

// Where the artwork sets the knobs' titles (MIX, LOW-PASS, OUTPUT ...), on the canvas: the value
// bubble keeps clear of them. The positions and sizes are those the artwork generator draws with
// (tools/artwork/src/Background.cpp), measured from each knob's centre.
namespace KnobTitles
{
// The title areas of every knob that has one.
std::vector<juce::Rectangle<int>> areas(const juce::Font& titleFont);

// The title area of the knob with this parameter ID; empty if it has none.
juce::Rectangle<int> areaOf(const juce::String& parameterID, const juce::Font& titleFont);
} // namespace KnobTitles

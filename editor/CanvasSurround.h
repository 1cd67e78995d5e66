#pragma once

#include <juce_graphics/juce_graphics.h>

// What the editor shows when a host gives its window another shape than the canvas's: the canvas
// at its aspect ratio, centred, and around it the panel's colour as the artwork shows it near its
// edges, so no part of the host's window is left unpainted.
namespace CanvasSurround
{
// The mean colour of the band just inside the artwork's rolled front edge.
juce::Colour panelColourNearEdges(const juce::Image& artwork);

// The widest canvas width within [minimumWidth, maximumWidth] whose height fits inside `area`
// (the window's width when the area has the canvas's own shape).
int widestFittingWidth(juce::Rectangle<int> area, float aspectRatio, int minimumWidth, int maximumWidth);

// The largest area of the given aspect ratio inside `window`, its width held within
// [minimumWidth, maximumWidth], centred on the window; its left and top on whole pixels.
juce::Rectangle<float> centredCanvas(juce::Rectangle<int> window, float aspectRatio, int minimumWidth,
                                     int maximumWidth);
} // namespace CanvasSurround

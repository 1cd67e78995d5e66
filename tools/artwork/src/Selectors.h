#pragma once

#include <juce_graphics/juce_graphics.h>

// The stepped Plate and Time switches: their frames and the panel around them share this geometry
// (in frame coordinates; the frame is 200 x 205).
namespace selectors
{
inline const juce::Point<float> knobCentre{100.0f, 74.0f};
constexpr float knobRadius = 46.0f;
constexpr float lampRadius = 60.0f;
constexpr float spreadDegrees = 240.0f;
inline const juce::Rectangle<float> readoutWindow{8.0f, 146.0f, 184.0f, 56.0f};

inline juce::StringArray plateNames()
{
    return {"Black", "Drum", "EMT", "Open Large", "Stretched - Black"};
}

inline juce::StringArray decaySeconds()
{
    return {"1", "2", "2.5", "3", "4", "6", "8"};
}
} // namespace selectors

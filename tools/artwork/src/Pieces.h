#pragma once

#include <juce_graphics/juce_graphics.h>

// One function per image of the editor. Each returns the finished image at its exact size; the
// strips hold their frames stacked top to bottom.
namespace pieces
{
juce::Image background();

juce::Image bypassButton();
juce::Image modulationButton();
juce::Image dialogButton(const juce::String& word, bool confirming, bool destructive);

juce::Image driveKnob();
juce::Image mixKnob();
juce::Image smallKnob();
juce::Image gainKnob();

juce::Image plateSelector();
juce::Image timeSelector();

juce::Image meterBar();
juce::Image clipLamp();

juce::Image presetDropdown();
juce::Image presetArrow(bool pointsRight);
juce::Image saveIcon();
juce::Image deleteIcon();

juce::Image saveDialog();
juce::Image deleteDialog();

// Travel of the meter strip: frame k shows a bar filled to k / (frames - 1), over the top
// 20 dB of the level range.
constexpr int meterFrames = 147;
constexpr float meterRangeDb = 20.0f;
} // namespace pieces

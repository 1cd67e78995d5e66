#pragma once

#include <atomic>

#include <juce_gui_basics/juce_gui_basics.h>

// Two horizontal bars (left channel above, right below) showing the top 20 dB of a published peak
// level. Rises show at once; falls close 3 % of the gap per paint. Each display refresh asks for a
// paint, and the ballistics advance inside paint, so a hidden meter costs nothing.
class GainMeter : public juce::Component
{
  public:
    GainMeter(const std::atomic<float>* left, const std::atomic<float>* right);

    void paint(juce::Graphics& g) override;

    // The frame of "meter.png" that shows a level in dBFS: 0 at -20 dB and below, 146 at 0 dB and above.
    static int frameForLevel(float level) noexcept;
    static float followLevel(float displayed, float published) noexcept;

    float getDisplayedLeft() const noexcept { return displayedLeft; }
    float getDisplayedRight() const noexcept { return displayedRight; }

    static constexpr int frameCount = 147;

  private:
    void drawBar(juce::Graphics& g, float level, int y, int frameHeight) const;

    juce::Image meterImage;
    const std::atomic<float>* leftLevel;
    const std::atomic<float>* rightLevel;
    float displayedLeft = -20.0f;
    float displayedRight = -20.0f;
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GainMeter)
};

// Lit while the most recently published peak of either channel is above full scale; no hold.
class Clip : public juce::Component
{
  public:
    Clip(const std::atomic<float>* left, const std::atomic<float>* right);

    void paint(juce::Graphics& g) override;

    bool isLit() const noexcept;

  private:
    juce::Image clipImage;
    const std::atomic<float>* leftLevel;
    const std::atomic<float>* rightLevel;
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Clip)
};

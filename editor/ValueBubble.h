#pragma once

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

// The bubble that shows a knob's value while it is dragged, turned or hovered. It goes above the
// knob, else below, right or left: the first place inside its parent that covers none of the
// controls it is given, or, if none is free, the place that covers least of them. Areas to keep
// clear (the knobs' titles) weigh far more than controls, so no place that covers one is taken
// while another does not.
class ValueBubble : public juce::Component, private juce::Timer
{
  public:
    explicit ValueBubble(juce::Font textFont);

    // Shows the text next to the target, avoiding the obstacles (in the parent's coordinates).
    void showFor(const juce::Component& target, const juce::String& text,
                 const std::vector<juce::Rectangle<int>>& obstacles,
                 const std::vector<juce::Rectangle<int>>& keepClear = {});
    void hideNow();
    void hideAfterAWhile();

    const juce::Component* getTarget() const noexcept { return target; }
    const juce::String& getText() const noexcept { return text; }
    const juce::Font& getFont() const noexcept { return font; }

    static juce::Rectangle<int> placeNextTo(juce::Rectangle<int> target, juce::Point<int> bubbleSize,
                                            juce::Rectangle<int> area,
                                            const std::vector<juce::Rectangle<int>>& obstacles,
                                            const std::vector<juce::Rectangle<int>>& keepClear = {});

    static constexpr int lingerMs = 1200;

    void paint(juce::Graphics& g) override;

  private:
    void timerCallback() override;

    juce::Font font;
    const juce::Component* target = nullptr;
    juce::String text;
};

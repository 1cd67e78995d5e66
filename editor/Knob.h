#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// A film-strip knob. A vertical drag over dragPixelsForFullTravel canvas pixels crosses the whole
// travel; with Shift held, a drag or a wheel turn moves a tenth as far. Double-click or Alt-click
// returns to the default (the framework's). A right-click or Ctrl-click asks for a typed value
// instead of starting a drag. Resting the mouse on the knob shows its value after a pause, as a
// tooltip would. The main window shows the value bubble through the callbacks.
class Knob : public juce::Slider, private juce::Timer
{
  public:
    Knob();

    static constexpr double dragPixelsForFullTravel = 250.0;
    static constexpr double fineFactor = 0.1;
    // The framework's tooltip delay (TooltipWindow's default).
    static constexpr int hoverDelayMs = 700;

    // Whether the knob shows its value in a bubble while it is dragged, turned by the wheel or hovered.
    bool showsValue = false;

    std::function<void(Knob&)> onShowValue; // a drag, wheel turn or hover began or moved
    std::function<void(Knob&, bool afterAWhile)>
        onHideValue;                        // the drag or hover ended (at once), the wheel stopped
    std::function<void(Knob&)> onTypeValue; // right-click or Ctrl-click

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void valueChanged() override;

    static bool asksForTypedValue(const juce::ModifierKeys& modifiers);

  private:
    void showValue();
    void hideValueNow();
    void waitToShowOnHover(const juce::MouseEvent& event);
    void timerCallback() override;

    bool pressAskedForTypedValue = false;
    bool valueShown = false;
    double dragProportion = 0.0;
    float lastDragY = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Knob)
};

#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// A film-strip knob. A vertical drag over dragPixelsForFullTravel canvas pixels crosses the whole
// travel; with Shift held, a drag or a wheel turn moves a tenth as far. Double-click or Alt-click
// returns to the default (the framework's). A right-click or Ctrl-click asks for a typed value
// instead of starting a drag. The main window shows the value bubble through the callbacks.
class Knob : public juce::Slider
{
  public:
    Knob();

    static constexpr double dragPixelsForFullTravel = 250.0;
    static constexpr double fineFactor = 0.1;

    // Whether the knob shows its value in a bubble while it is dragged or turned by the wheel.
    bool showsValue = false;

    std::function<void(Knob&)> onShowValue;                   // a drag or wheel turn began or moved
    std::function<void(Knob&, bool afterAWhile)> onHideValue; // the drag ended (at once) or the wheel stopped
    std::function<void(Knob&)> onTypeValue;                   // right-click or Ctrl-click

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void valueChanged() override;

    static bool asksForTypedValue(const juce::ModifierKeys& modifiers);

  private:
    void showValue();

    bool pressAskedForTypedValue = false;
    bool valueShown = false;
    double dragProportion = 0.0;
    float lastDragY = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Knob)
};

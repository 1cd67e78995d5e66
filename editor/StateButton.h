#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An on/off button drawn from a two-frame strip, off above on. A click toggles it. It shows the on
// frame while pressed or while its toggle state is on, and never changes on hover, so the picture
// always tells the parameter's state.
class StateButton : public juce::ImageButton
{
  public:
    explicit StateButton(const juce::Image& strip);

  private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StateButton)
};

// Gives an image button one icon for all states: as drawn normally, lit with white while hovered
// and more while pressed (faint is kept for unavailable); the icon is scaled into the button's
// bounds and the whole rectangle clicks.
void setIconButtonImage(juce::ImageButton& button, const juce::Image& icon);

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The field in which a knob's value is typed: it opens over the knob with the value's text
// selected. Return takes any text the parameter reads as a value (its value texts, or a plain
// number in the unit they show), limited to the knob's range; other text is refused and stays,
// marked, for correcting. Escape or a click elsewhere closes it without a change.
class ValueEntry : public juce::TextEditor
{
  public:
    explicit ValueEntry(const juce::Font& font);

    void openFor(juce::Slider& knob);
    void commit();
    void close();

    juce::Slider* getKnob() const noexcept { return knob; }
    bool showsRefusal() const noexcept { return refused; }

    static constexpr int width = 170;
    static constexpr int height = 48;

  private:
    void markRefused(bool isRefused);

    juce::Component::SafePointer<juce::Slider> knob;
    bool refused = false;
};

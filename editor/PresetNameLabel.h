#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The text of the preset selector: the chosen preset's name, in a system face when the interface
// font lacks some of its characters, followed by a mark while the sound differs from the preset.
// The mark is drawn only: the label's text stays the item's name, which the selector's item
// lookups compare with.
class PresetNameLabel : public juce::Label
{
  public:
    PresetNameLabel();

    // The selector's property that asks for the mark, set by the main window.
    static const juce::Identifier modifiedProperty;
    static constexpr const char* modifiedMark = " *";

    // What the label draws.
    juce::String getShownText() const;
    juce::Font getShownFont() const;

    void paint(juce::Graphics& g) override;
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The text of the preset selector: the chosen preset's name, in a system face when the interface
// font lacks some of its characters, followed by a mark while the sound differs from the preset.
// The mark is drawn only: the label's text stays the item's name, which the selector's item
// lookups compare with. A name too long for the box is shortened with "…" before the mark, so
// the mark always shows.
class PresetNameLabel : public juce::Label
{
  public:
    PresetNameLabel();

    // The selector's property that asks for the mark, set by the preset bar.
    static const juce::Identifier modifiedProperty;
    static constexpr const char* modifiedMark = " *";

    // The name with the mark when asked for: what the box stands for, and its tooltip.
    juce::String getShownText() const;
    // What the label draws in its width: the shown text, or the name shortened before the mark.
    juce::String getDrawnText() const;
    juce::Font getShownFont() const;

    // The longest start of `name` that, followed by "…" and `mark`, fits `width` at the narrowest
    // squeeze the label allows (`minimumScale`); the whole name and mark when they fit.
    static juce::String fitted(const juce::String& name, const juce::String& mark, const juce::Font& font,
                               float width, float minimumScale);

    void paint(juce::Graphics& g) override;

  private:
    bool showsMark() const;
    juce::Rectangle<int> textArea() const;
    float minimumScale() const;
};

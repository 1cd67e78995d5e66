#include "PresetNameLabel.h"

#include "FontFallback.h"

const juce::Identifier PresetNameLabel::modifiedProperty{"presetModified"};

namespace
{
// "…" where the interface font has it, else three points, so shortening never changes the face.
const juce::String& ellipsis()
{
    static const juce::String mark = FontFallback::interfaceFontCovers(juce::String::charToString(0x2026))
                                         ? juce::String::charToString(0x2026)
                                         : juce::String("...");
    return mark;
}

// The framework squeezes a line until it is narrower than its box minus half a pixel; a pixel of
// room keeps a text measured to fit from being cut after all.
constexpr float fittingMargin = 1.0f;

bool fits(const juce::String& text, const juce::Font& font, float width, float minimumScale)
{
    return font.getStringWidthFloat(text) * minimumScale <= width - fittingMargin;
}
} // namespace

PresetNameLabel::PresetNameLabel()
{
    // Every click belongs to the box, so the whole artwork opens the menu.
    setInterceptsMouseClicks(false, false);
}

bool PresetNameLabel::showsMark() const
{
    const auto* box = getParentComponent();
    return getText().isNotEmpty() && box != nullptr && (bool)box->getProperties()[modifiedProperty];
}

juce::String PresetNameLabel::getShownText() const
{
    return showsMark() ? getText() + modifiedMark : getText();
}

juce::Rectangle<int> PresetNameLabel::textArea() const
{
    return getBorderSize().subtractedFrom(getLocalBounds());
}

float PresetNameLabel::minimumScale() const
{
    const float scale = getMinimumHorizontalScale();
    return scale > 0.0f ? scale : juce::Font::getDefaultMinimumHorizontalScaleFactor();
}

juce::String PresetNameLabel::fitted(const juce::String& name, const juce::String& mark,
                                     const juce::Font& font, float width, float minimumScale)
{
    if (fits(name + mark, font, width, minimumScale))
        return name + mark;
    // The longest start that fits, found by halving: the width grows with every character.
    int fitting = 0, tooLong = name.length();
    while (tooLong - fitting > 1)
    {
        const int middle = (fitting + tooLong) / 2;
        if (fits(name.substring(0, middle).trimEnd() + ellipsis() + mark, font, width, minimumScale))
            fitting = middle;
        else
            tooLong = middle;
    }
    return name.substring(0, fitting).trimEnd() + ellipsis() + mark;
}

juce::String PresetNameLabel::getDrawnText() const
{
    const auto mark = showsMark() ? juce::String(modifiedMark) : juce::String();
    return fitted(getText(), mark, getShownFont(), (float)textArea().getWidth(), minimumScale());
}

juce::Font PresetNameLabel::getShownFont() const
{
    return FontFallback::forText(getText(), getFont());
}

void PresetNameLabel::paint(juce::Graphics& g)
{
    g.fillAll(findColour(backgroundColourId));
    const auto shownFont = getShownFont();
    const auto area = textArea();
    g.setColour(findColour(textColourId).withMultipliedAlpha(isEnabled() ? 1.0f : 0.5f));
    g.setFont(shownFont);
    g.drawFittedText(getDrawnText(), area, getJustificationType(), 1, minimumScale());
}

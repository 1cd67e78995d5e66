#include "PresetNameLabel.h"

#include "FontFallback.h"

const juce::Identifier PresetNameLabel::modifiedProperty{"presetModified"};

PresetNameLabel::PresetNameLabel()
{
    // Every click belongs to the box, so the whole artwork opens the menu.
    setInterceptsMouseClicks(false, false);
}

juce::String PresetNameLabel::getShownText() const
{
    const auto text = getText();
    const auto* box = getParentComponent();
    const bool modified = box != nullptr && (bool)box->getProperties()[modifiedProperty];
    return text.isNotEmpty() && modified ? text + modifiedMark : text;
}

juce::Font PresetNameLabel::getShownFont() const
{
    return FontFallback::forText(getText(), getFont());
}

void PresetNameLabel::paint(juce::Graphics& g)
{
    g.fillAll(findColour(backgroundColourId));
    const auto shownFont = getShownFont();
    const auto area = getBorderSize().subtractedFrom(getLocalBounds());
    g.setColour(findColour(textColourId).withMultipliedAlpha(isEnabled() ? 1.0f : 0.5f));
    g.setFont(shownFont);
    g.drawFittedText(getShownText(), area, getJustificationType(),
                     juce::jmax(1, (int)((float)area.getHeight() / shownFont.getHeight())),
                     getMinimumHorizontalScale());
}

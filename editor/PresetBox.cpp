#include "PresetBox.h"

#include "PresetNameLabel.h"

void PresetBox::showPopup()
{
    // The framework copies the items into the menu it shows, so they must be current before.
    if (onMenuOpening)
        onMenuOpening();
    juce::ComboBox::showPopup();
}

juce::String PresetBox::getTooltip()
{
    for (auto* child : getChildren())
        if (auto* nameLabel = dynamic_cast<PresetNameLabel*>(child))
            return nameLabel->getShownText();
    return juce::ComboBox::getTooltip();
}

#include "PresetBox.h"

void PresetBox::showPopup()
{
    // The framework copies the items into the menu it shows, so they must be current before.
    if (onMenuOpening)
        onMenuOpening();
    juce::ComboBox::showPopup();
}

#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// The preset selector: a combo box that lets its owner bring the items up to date just before its
// menu opens, however the menu is opened (a click, a key, a call), so the menu lists the folders
// as they are at that moment. Its tooltip is the whole text its label stands for, the name and
// the changed-sound mark, however short the box draws it.
class PresetBox : public juce::ComboBox
{
  public:
    std::function<void()> onMenuOpening;

    void showPopup() override;
    juce::String getTooltip() override;
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The area the preset menu opens in, which gives the open menu the keys of a long list: letters
// jump to the first item whose name starts with what was typed lately (type-ahead), Home and End
// go to the first and last item, Page Up and Page Down a menu's height, the arrows one item, each
// scrolling the item into view; Return and Escape stay the framework's. Keys reach the menu
// window first, without the mouse having touched it. The items are reached through their
// accessibility handlers, the framework's public way to highlight a menu item.
class PresetMenuArea : public juce::Component, private juce::KeyListener
{
  public:
    PresetMenuArea();

    // The open menu window, if any.
    juce::Component* getMenuWindow() const;

    // The text of the highlighted item of the open menu; empty when none is.
    juce::String getHighlightedItemText() const;

    // Typed letters within this time of each other make one prefix (as list boxes on the desktop do).
    static constexpr juce::uint32 typeAheadTimeoutMs = 1000;

    void childrenChanged() override;

  private:
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    bool jumpToTyped(juce::Component& menu, juce::juce_wchar character);

    juce::String typed;
    juce::uint32 lastTypedAt = 0;
};

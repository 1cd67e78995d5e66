#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The drawing shared by every Style instantiation. It does not depend on the frame count, so it is
// compiled once here rather than once per film strip.
namespace StylePainting
{
juce::Font makeInterfaceFont();

void drawFilmStripFrame(juce::Graphics& g, const juce::Image& strip, int frameCount, int frame);

void drawBubble(juce::Graphics& g, const juce::Rectangle<float>& body);

void drawPopupMenuBackground(juce::LookAndFeel& lookAndFeel, juce::Graphics& g, int width, int height);

void drawPopupMenuItem(juce::LookAndFeel& lookAndFeel, const juce::Font& menuFont, juce::Graphics& g,
                       const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
                       bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                       const juce::Drawable* icon, const juce::Colour* textColour);

void drawPopupMenuSectionHeader(const juce::Font& menuFont, juce::Graphics& g,
                                const juce::Rectangle<int>& area, const juce::String& sectionName);

void getIdealPopupMenuItemSize(juce::Font menuFont, const juce::String& text, bool isSeparator,
                               int standardHeight, int& idealWidth, int& idealHeight);

void drawComboBox(juce::Graphics& g, const juce::Image& artwork, juce::ComboBox& box);

juce::Label* createComboBoxTextBox();

void positionComboBoxText(juce::ComboBox& box, juce::Label& label, const juce::Font& font);

juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label);

constexpr int popupMenuBorderSize = 22;

// A combo box's menu opens inside the sibling with this component ID when there is one, else inside
// the box's parent. The framework scrolls a long menu so that the chosen item lines up with the box
// and then trims the window to what is left below that item: with the last item chosen, a one-row
// strip. A menu area that starts at the box's bottom edge makes the menu open below the box, where
// the chosen item is scrolled into view without that trimming.
inline constexpr const char* menuAreaComponentID = "comboBoxMenuArea";

// The menu area for a box: from just inside its bottom edge (the framework keeps the menu a border
// inside its area) down to the bottom of `parentBounds`.
juce::Rectangle<int> menuAreaBelow(juce::Rectangle<int> boxBounds, juce::Rectangle<int> parentBounds);
} // namespace StylePainting

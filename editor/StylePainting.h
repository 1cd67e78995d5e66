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
// when the box lies inside the room it gives the menu, and then trims the window to what is left
// below that item: with the last item chosen, a one-row strip. Placed by menuAreaBelow, the area
// leaves the box above that room and only its last rows inside, so the menu opens right below the
// box, as tall as the area allows, with the chosen item scrolled into view.
inline constexpr const char* menuAreaComponentID = "comboBoxMenuArea";

// The menu area for a box shown at `screenScale` screen pixels per pixel of the box's parent: the
// framework keeps a menu a border of screen pixels inside its area, so the area starts that border
// plus a few rows above the box's bottom edge, and reaches down to the bottom of `parentBounds`.
juce::Rectangle<int> menuAreaBelow(juce::Rectangle<int> boxBounds, juce::Rectangle<int> parentBounds,
                                   float screenScale);
} // namespace StylePainting

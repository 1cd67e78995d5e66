/*
 * Paints film strips, bubbles, popup menus and combo boxes, and works out the size and place of a
 * combo box's menu. The menu's options are made first, taking the row height from the box's label;
 * the framework then asks for each item's ideal size and paints the background before the items,
 * which read the colours it stored in the look-and-feel. Measuring and painting an item both start
 * from the same fallback font, so a change to one usually needs the other.
 */
#include "StylePainting.h"

#include "BinaryData.h"
#include "CanvasLayout.h"
#include "FontFallback.h"
#include "PresetNameLabel.h"

namespace StylePainting
{
namespace
{
const juce::Colour bubbleFill{0xff141414};
const juce::Colour menuFill{0xff1d1d1d};
const juce::Colour menuFrame{0xff323232};
const juce::Colour menuHighlight{0xff4e4e4e};
const juce::Colour menuText{0xff939393};
const juce::Colour white{0xffffffff};

constexpr float interfaceFontHeight = 32.0f;
constexpr float bubbleCornerRadius = 5.0f;
constexpr float bubbleOutlineThickness = 1.5f;
constexpr float idealItemHeightFactor = 1.15f;
// The menu opens on the canvas below the preset box and is at least as wide as the box; items no
// wider than the box inside the menu's borders keep it exactly as wide, so a long name is shortened
// instead of widening the menu past the box.
const int widestMenuItem = CanvasLayout::presetSelector.getWidth() - 2 * popupMenuBorderSize;

void drawSeparator(juce::Graphics& g, const juce::Rectangle<int>& area)
{
    // In a row 60 high the band starts 30 down and is 60 - 23 - 12 - 14 = 11 high. Below 49 the
    // sum is negative and the outer clamp makes it zero.
    const int h = area.getHeight();
    const int top = juce::jmin(23, h);
    g.setColour(menuText);
    g.fillRect(area.getX() + 38, area.getY() + 7 + top, juce::jmax(0, area.getWidth() - 76),
               juce::jmax(0, h - top - juce::jmin(12, h - top) - 14));
}

void drawSubMenuArrow(juce::Graphics& g, const juce::Rectangle<int>& arrowArea, const juce::Font& font)
{
    // Follows the item's font after its height cap: an ascent of 20 gives a triangle 12 high and
    // 7.2 wide. The fill uses the colour and opacity already set, so an inactive item's arrow is
    // faint too.
    const float arrowHeight = 0.6f * font.getAscent();
    const float arrowWidth = 0.6f * arrowHeight;
    const auto x = (float)arrowArea.getX();
    const auto centreY = (float)arrowArea.getCentreY();
    juce::Path arrow;
    arrow.addTriangle(x, centreY - arrowHeight * 0.5f, x + arrowWidth, centreY, x,
                      centreY + arrowHeight * 0.5f);
    g.fillPath(arrow);
}
} // namespace

juce::Font makeInterfaceFont()
{
    auto typeface = juce::Typeface::createSystemTypefaceFor(BinaryData::helveticawebfont_ttf,
                                                            (size_t)BinaryData::helveticawebfont_ttfSize);
    // If the embedded font cannot be loaded, JUCE's default font stands in at the same height.
    if (typeface == nullptr)
        return juce::Font(interfaceFontHeight);
    return juce::Font(typeface).withHeight(interfaceFontHeight);
}

void drawFilmStripFrame(juce::Graphics& g, const juce::Image& strip, int frameCount, int frame)
{
    if (!strip.isValid())
        return;
    // Leftover rows are ignored: 205 rows in 4 frames give a height of 51, and frame 2 starts at
    // row 102. Fewer rows than frames give 0, and nothing is drawn. frameCount must not be 0.
    const int frameHeight = strip.getHeight() / frameCount;
    if (frameHeight <= 0)
        return;
    const int width = strip.getWidth();
    g.drawImage(strip, 0, 0, width, frameHeight, 0, frame * frameHeight, width, frameHeight, false);
}

void drawBubble(juce::Graphics& g, const juce::Rectangle<float>& body)
{
    g.setColour(bubbleFill);
    g.fillRoundedRectangle(body, bubbleCornerRadius);
    g.setColour(white);
    g.drawRoundedRectangle(body, bubbleCornerRadius, bubbleOutlineThickness);
}

void drawPopupMenuBackground(juce::LookAndFeel& lookAndFeel, juce::Graphics& g, int width, int height)
{
    g.fillAll(menuFill);
    g.setColour(menuFrame);
    g.drawRect(0, 0, width, height, 1);
    // The items are painted after the background, so they all pick these colours up.
    lookAndFeel.setColour(juce::PopupMenu::highlightedBackgroundColourId, menuHighlight);
    lookAndFeel.setColour(juce::PopupMenu::textColourId, menuText);
    lookAndFeel.setColour(juce::PopupMenu::highlightedTextColourId, white);
}

void drawPopupMenuItem(juce::LookAndFeel& lookAndFeel, const juce::Font& menuFont, juce::Graphics& g,
                       const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
                       bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                       const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        drawSeparator(g, area);
        return;
    }

    // An item's own colour wins over the menu's, but highlighting replaces either.
    auto colour = textColour != nullptr ? *textColour : lookAndFeel.findColour(juce::PopupMenu::textColourId);
    if (isHighlighted)
    {
        g.setColour(lookAndFeel.findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(area.getX() + 25, area.getY() + 2, juce::jmax(0, area.getWidth() - 50),
                   juce::jmax(0, area.getHeight() - 4));
        colour = lookAndFeel.findColour(juce::PopupMenu::highlightedTextColourId);
    }

    g.setColour(colour);
    // Has to follow setColour, which would bring back full opacity. The icon is given its own
    // opacity of 1 and does not take this one.
    if (!isActive)
        g.setOpacity(0.3f);

    auto font = FontFallback::forText(text, menuFont);
    // A row 26 high allows 20, so the 32-high interface font shrinks to 20. The cap comes after
    // the fallback because that font is the one drawn.
    const float maxFontHeight = (float)area.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight(maxFontHeight);
    g.setFont(font);

    // The row is used up from its edges inwards: 300 wide with a submenu leaves 300 - 40 - 50 - 31
    // = 179 for the text. The 40 are taken even without an icon, so that the texts line up.
    auto remaining = area;
    const auto iconArea = remaining.removeFromLeft(juce::jmin(40, remaining.getWidth()));
    if (icon != nullptr)
        icon->drawWithin(g, iconArea.toFloat(),
                         juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                         1.0f);

    if (hasSubMenu)
        drawSubMenuArrow(g, remaining.removeFromRight(juce::jmin(50, remaining.getWidth())), font);

    remaining.removeFromRight(juce::jmin(31, remaining.getWidth()));
    g.drawText(PresetNameLabel::fitted(text, {}, font, (float)remaining.getWidth(), 1.0f), remaining,
               juce::Justification::centredLeft, false);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight(font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale(0.95f);
        g.setFont(shortcutFont);
        g.drawText(shortcutKeyText, remaining, juce::Justification::centredRight, true);
    }
}

void drawPopupMenuSectionHeader(const juce::Font& menuFont, juce::Graphics& g,
                                const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    g.setFont(menuFont.boldened());
    g.setColour(white);
    // The text sits at the bottom of the row's upper 80%: in a row 40 high it ends at 32, leaving
    // 8 pixels below.
    g.drawFittedText(sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                     (int)((float)area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

void getIdealPopupMenuItemSize(juce::Font menuFont, const juce::String& text, bool isSeparator,
                               int standardHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardHeight > 0 ? standardHeight : 10;
        return;
    }

    menuFont = FontFallback::forText(text, menuFont);
    // A standard height of 30 caps the font at about 26.1 and makes the item 26 high. Without a
    // standard height, a 32-high font gives 36.8, rounded to 37.
    if (standardHeight > 0 && menuFont.getHeight() > (float)standardHeight / idealItemHeightFactor)
        menuFont.setHeight((float)standardHeight / idealItemHeightFactor);

    idealHeight = standardHeight > 0 ? (int)(standardHeight / 1.15)
                                     : juce::roundToInt(menuFont.getHeight() * idealItemHeightFactor);
    // Adds one item height of room on each side of the text, 52 pixels in all at a height of 26,
    // before the limit applies.
    idealWidth = juce::jmin(menuFont.getStringWidth(text) + 2 * idealHeight, widestMenuItem);
}

void drawComboBox(juce::Graphics& g, const juce::Image& artwork, juce::ComboBox& box)
{
    float opacity = 1.0f;
    if (box.isMouseOver(false))
        opacity = 0.5f;
    else if (box.isMouseButtonDown(false))
        opacity = 0.25f;
    // Drawing an image takes only the opacity from the current fill, so no colour is needed.
    g.setOpacity(opacity);
    g.drawImageAt(artwork, 0, 0);
}

juce::Label* createComboBoxTextBox()
{
    // The combo box takes ownership of the returned label.
    return new PresetNameLabel();
}

void positionComboBoxText(juce::ComboBox& box, juce::Label& label, const juce::Font& font)
{
    // Leaves 39 pixels free at the right. The height matters beyond the box: a box 40 high gives a
    // label 38 high, which becomes the menu's standard item height.
    label.setBounds(7, 1, box.getWidth() - 46, box.getHeight() - 2);
    label.setFont(font);
}

juce::Rectangle<int> menuAreaBelow(juce::Rectangle<int> boxBounds, juce::Rectangle<int> parentBounds,
                                   float screenScale)
{
    // Some rows of the box must lie inside the room for the menu, or the menu has no box to align
    // to; the menu may rise over them when it scrolls, so they are few. Beyond 18 rows the menu's
    // full height would no longer fit below the box.
    constexpr int boxRowsInside = 2;
    // Converts the border from screen pixels to the parent's: at scale 0.5 the 22 become 44, so a
    // box bottom at 100 puts the area's top at 100 - 2 - 44 = 54. The lower limit prevents a
    // division by zero.
    const int border = juce::roundToInt((float)popupMenuBorderSize / juce::jmax(0.01f, screenScale));
    return parentBounds.withTop(boxBounds.getBottom() - boxRowsInside - border);
}

juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label)
{
    // Opening inside the box's parent keeps the menu on the scaled canvas instead of the desktop.
    auto* parent = box.getParentComponent();
    // A box without a parent passes on null, and the menu then opens as a desktop window.
    if (parent != nullptr)
        if (auto* area = parent->findChildWithID(menuAreaComponentID))
        {
            // The window's scale may have changed since the area was last placed.
            area->setBounds(menuAreaBelow(box.getBounds(), parent->getLocalBounds(),
                                          juce::Component::getApproximateScaleFactorForComponent(&box)));
            parent = area;
        }
    return juce::PopupMenu::Options()
        .withTargetComponent(&box)
        .withItemThatMustBeVisible(box.getSelectedId())
        .withInitiallySelectedItem(box.getSelectedId())
        .withMinimumWidth(box.getWidth())
        .withMaximumNumColumns(1)
        .withStandardItemHeight(label.getHeight())
        .withParentComponent(parent);
}
} // namespace StylePainting

// The look-and-feel's menu, bubble and text-editor drawing and the menu geometry it asks for.
#include "editor/EditorTestSupport.h"

namespace
{
using SelectorStyle = Style<1>;

// The background is drawn first because it fills the area and also sets the colours the style uses
// for items. The item is always active, with no tick, submenu, shortcut or icon, so only the
// separator, the highlight and the text vary.
juce::Image drawItem(SelectorStyle& style, bool isSeparator, bool isHighlighted, const juce::String& text,
                     int width = 300, int height = 62)
{
    juce::Image target(juce::Image::ARGB, width, height, true);
    juce::Graphics g(target);
    style.drawPopupMenuBackground(g, width, height);
    style.drawPopupMenuItem(g, {0, 0, width, height}, isSeparator, true, isHighlighted, false, false, text,
                            {}, nullptr, nullptr);
    return target;
}

struct ExpectedPixel
{
    int x, y;
    juce::Colour colour;
};

// Compares colours exactly, so the points given must lie in solid areas and not on anti-aliased
// edges.
void expectPixels(const juce::Image& image, std::initializer_list<ExpectedPixel> pixels)
{
    for (const auto& pixel : pixels)
        EXPECT_EQ(image.getPixelAt(pixel.x, pixel.y), pixel.colour) << "at " << pixel.x << ", " << pixel.y;
}
} // namespace

TEST(EditorStyle, MenuItemSizesFollowTheSixtyTwoPixelLabel)
{
    SelectorStyle style;
    int width = 0, height = 0;
    // 62 / 1.15 is 53.9, and the expected height is that without its fraction. The width is the
    // text plus twice the height: 2 * 53 = 106.
    style.getIdealPopupMenuItemSize("Alpha", false, 62, width, height);
    EXPECT_EQ(height, 53);
    EXPECT_EQ(width, style.getFont().getStringWidth("Alpha") + 106)
        << "32 pixels fit, so the font stays at 32";

    // 23 / 1.15 = 20 is less than the font's 32, so the text is measured at 20 and the margin is 2
    // * 20 = 40.
    style.getIdealPopupMenuItemSize("Alpha", false, 23, width, height);
    EXPECT_EQ(height, 20);
    juce::Font shrunk = style.getFont();
    shrunk.setHeight(23.0f / 1.15f);
    EXPECT_EQ(width, shrunk.getStringWidth("Alpha") + 40) << "a short item shrinks the font to fit";

    // 64 wide letters would run far past the box. The borders of 22 on both sides take 44 pixels
    // off the box's width.
    const juce::String longName = juce::String::repeatedString("W", 64);
    style.getIdealPopupMenuItemSize(longName, false, 62, width, height);
    EXPECT_EQ(width, CanvasLayout::presetSelector.getWidth() - 2 * style.getPopupMenuBorderSize())
        << "a long item is no wider than the preset box inside the menu's borders";

    // A separator has a fixed width and takes the standard height; with a standard height of 0 it
    // falls back to 10.
    style.getIdealPopupMenuItemSize({}, true, 62, width, height);
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 62);
    style.getIdealPopupMenuItemSize({}, true, 0, width, height);
    EXPECT_EQ(height, 10);

    // Without a standard height the font decides: 32 * 1.15 = 36.8, rounded to 37.
    style.getIdealPopupMenuItemSize("FACTORY PRESETS", false, 0, width, height);
    EXPECT_EQ(height, 37) << "headings are sized without a standard height";
    EXPECT_EQ(style.getPopupMenuBorderSize(), 22);
    EXPECT_FLOAT_EQ(style.getPopupMenuFont().getHeight(), 32.0f);
}

TEST(EditorStyle, MenuBackgroundSetsTheItemColours)
{
    SelectorStyle style;
    juce::Image target(juce::Image::ARGB, 100, 100, true);
    juce::Graphics g(target);
    style.drawPopupMenuBackground(g, 100, 100);
    EXPECT_EQ(target.getPixelAt(50, 50), juce::Colour(0xff1d1d1d));
    EXPECT_EQ(target.getPixelAt(0, 50), juce::Colour(0xff323232));
    // These colours are looked up after the drawing call because that call sets them on the style.
    EXPECT_EQ(style.findColour(juce::PopupMenu::highlightedBackgroundColourId), juce::Colour(0xff4e4e4e));
    EXPECT_EQ(style.findColour(juce::PopupMenu::textColourId), juce::Colour(0xff939393));
    EXPECT_EQ(style.findColour(juce::PopupMenu::highlightedTextColourId), juce::Colour(0xffffffff));
}

TEST(EditorStyle, HighlightedItemHasAnInsetBar)
{
    SelectorStyle style;
    const juce::Colour bar{0xff4e4e4e}, fill{0xff1d1d1d};
    // In the 300 by 62 item the bar covers columns 25 to 274 and rows 2 to 59, so it is inset by
    // 25 pixels at the sides and 2 at top and bottom. The other points lie one pixel outside each
    // edge.
    expectPixels(
        drawItem(style, false, true, ""),
        {{25, 2, bar}, {274, 59, bar}, {24, 30, fill}, {275, 30, fill}, {100, 1, fill}, {100, 60, fill}});
}

TEST(EditorStyle, SeparatorIsAThirteenPixelBarThirtyPixelsDown)
{
    SelectorStyle style;
    const juce::Colour bar{0xff939393}, fill{0xff1d1d1d};
    // Rows 30 to 42 make the thirteen pixels, and columns 38 to 261 leave 38 free on either side;
    // the fill points sit just beyond each edge.
    expectPixels(
        drawItem(style, true, false, ""),
        {{38, 30, bar}, {261, 42, bar}, {100, 29, fill}, {100, 43, fill}, {37, 35, fill}, {262, 35, fill}});
}

TEST(EditorStyle, ItemTextStartsAfterTheIconAreaAndEndsInAnEllipsisWhenTooLong)
{
    SelectorStyle style;
    const auto image = drawItem(style, false, false, juce::String::repeatedString("W", 60));
    const juce::Colour fill{0xff1d1d1d};
    bool inkBeforeIconArea = false, inkInTextArea = false, inkInRightMargin = false;
    // The scan leaves out the outermost pixels, where the menu's border has a colour other than
    // the fill and would count as ink.
    for (int y = 1; y < 61; ++y)
    {
        for (int x = 1; x < 40; ++x)
            inkBeforeIconArea |= image.getPixelAt(x, y) != fill;
        for (int x = 40; x < 269; ++x)
            inkInTextArea |= image.getPixelAt(x, y) != fill;
        for (int x = 270; x < 299; ++x)
            inkInRightMargin |= image.getPixelAt(x, y) != fill;
    }
    EXPECT_FALSE(inkBeforeIconArea);
    EXPECT_TRUE(inkInTextArea);
    EXPECT_FALSE(inkInRightMargin) << "too long a text is cut short, not drawn past its area";
}

TEST(EditorStyle, BubbleIsADarkBoxWithAWhiteOutline)
{
    SelectorStyle style;
    juce::Image target(juce::Image::ARGB, 100, 60, true);
    juce::Graphics g(target);
    // The smallest bubble that can be created. Its content does not matter, as the box is passed
    // to drawBubble directly.
    struct Bubble : juce::BubbleComponent
    {
        void getContentSize(int& w, int& h) override { w = h = 10; }
        void paintContent(juce::Graphics&, int, int) override {}
    } bubble;
    // The box spans 10 to 90 across and 10 to 50 down, so the points below are its middle, its top
    // edge and a spot above it. The edge gets a threshold because an anti-aliased outline need not
    // be pure white there.
    style.drawBubble(g, bubble, {}, {10.0f, 10.0f, 80.0f, 40.0f});
    EXPECT_EQ(target.getPixelAt(50, 30), juce::Colour(0xff141414));
    EXPECT_GT(target.getPixelAt(50, 10).getRed(), 0xc0) << "white outline on the box's edge";
    EXPECT_EQ(target.getPixelAt(50, 5).getAlpha(), 0) << "nothing outside the box";
}

TEST(EditorStyle, TextEditorBackgroundIsWhiteWhateverItsColour)
{
    SelectorStyle style;
    juce::TextEditor editor;
    // Red makes the test fail if the style fills with the editor's own background colour.
    editor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::red);
    juce::Image target(juce::Image::ARGB, 20, 20, true);
    juce::Graphics g(target);
    style.fillTextEditorBackground(g, 20, 20, editor);
    EXPECT_EQ(target.getPixelAt(10, 10), juce::Colour(0xffffffff));
}

TEST(EditorStyle, InterfaceFontComesFromTheEmbeddedFace)
{
    SelectorStyle style;
    EXPECT_FLOAT_EQ(style.getFont().getHeight(), 32.0f);
    // The face's name shows which typeface was really loaded, which the height alone would not.
    EXPECT_EQ(style.getFont().getTypefaceName(), "FreeSans");
}

/*
 * Adapts JUCE's look-and-feel callbacks to the shared functions in StylePainting, adding only what
 * depends on the frame count N. Slider callbacks turn a position into a frame index and draw that
 * frame of the strip; the combo box callback draws the same image whole. Menu and combo box
 * callbacks hand out the one interface font, so items are measured and painted from the same
 * starting font.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "StylePainting.h"

// The editor's look-and-feel: one piece of artwork (usually a film strip of N frames stacked top
// to bottom) and the interface font.
template <int N> class Style : public juce::LookAndFeel_V4
{
    // Both frame calculations clamp to 0..N - 1 and a frame's height is the strip's height divided
    // by N, so N = 0 would mean an empty range and a division by zero.
    static_assert(N >= 1, "a film strip has at least one frame");

  public:
    explicit Style(juce::Image strip) : filmStrip(std::move(strip)), font(StylePainting::makeInterfaceFont())
    {
    }
    // Without artwork the image stays invalid: sliders then draw nothing, because
    // drawFilmStripFrame returns early, while fonts and menus work as usual.
    Style() : font(StylePainting::makeInterfaceFont()) {}

    const juce::Font& getFont() const noexcept { return font; }
    const juce::Image& getImage() const noexcept { return filmStrip; }

    // The frame shown for a knob at proportion p of its travel: 0 is the top frame, 1 the last.
    static int frameForProportion(float proportion) noexcept
    {
        // The cast truncates, so the last frame appears only at full travel: with N = 5, 0.6 gives
        // 2.4 and frame 2, 0.99 gives 3.96 and frame 3.
        return juce::jlimit(0, N - 1, (int)(proportion * (float)(N - 1)));
    }

    static int frameForLinearPosition(float sliderPos, int width) noexcept
    {
        // sliderPos is in pixels, not a proportion. With N = 2 and width 100, position 68 gives 56
        // / 112 * 2 = 1, the second frame; positions below 12 turn negative and are held at frame
        // 0.
        const auto frame = (int)(((double)sliderPos - 12.0) / ((double)width + 12.0) * N);
        return juce::jlimit(0, N - 1, frame);
    }

    void fillTextEditorBackground(juce::Graphics& g, int, int, juce::TextEditor&) override
    {
        g.fillAll(juce::Colour(0xffffffff));
    }

    void drawBubble(juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>&,
                    const juce::Rectangle<float>& body) override
    {
        StylePainting::drawBubble(g, body);
    }

    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override
    {
        // Passes this object along because the painter stores the menu's colours in it, where
        // drawPopupMenuItem looks them up.
        StylePainting::drawPopupMenuBackground(*this, g, width, height);
    }

    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool /*isTicked*/, bool hasSubMenu,
                           const juce::String& text, const juce::String& shortcutKeyText,
                           const juce::Drawable* icon, const juce::Colour* textColour) override
    {
        StylePainting::drawPopupMenuItem(*this, getPopupMenuFont(), g, area, isSeparator, isActive,
                                         isHighlighted, hasSubMenu, text, shortcutKeyText, icon, textColour);
    }

    void drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override
    {
        StylePainting::drawPopupMenuSectionHeader(getPopupMenuFont(), g, area, sectionName);
    }

    juce::Font getPopupMenuFont() override { return font; }

    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardHeight,
                                   int& idealWidth, int& idealHeight) override
    {
        StylePainting::getIdealPopupMenuItemSize(getPopupMenuFont(), text, isSeparator, standardHeight,
                                                 idealWidth, idealHeight);
    }

    // The item width limit and menuAreaBelow count on this same constant, so the border must not
    // be changed here alone.
    int getPopupMenuBorderSize() override { return StylePainting::popupMenuBorderSize; }

    void drawComboBox(juce::Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox& box) override
    {
        StylePainting::drawComboBox(g, filmStrip, box);
    }

    juce::Font getComboBoxFont(juce::ComboBox&) override { return font; }

    juce::Label* createComboBoxTextBox(juce::ComboBox&) override
    {
        return StylePainting::createComboBoxTextBox();
    }

    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override
    {
        StylePainting::positionComboBoxText(box, label, getComboBoxFont(box));
    }

    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label) override
    {
        return StylePainting::getOptionsForComboBoxPopupMenu(box, label);
    }

    void drawLinearSlider(juce::Graphics& g, int, int, int width, int, float sliderPos, float, float,
                          const juce::Slider::SliderStyle, juce::Slider&) override
    {
        StylePainting::drawFilmStripFrame(g, filmStrip, N, frameForLinearPosition(sliderPos, width));
    }

    void drawRotarySlider(juce::Graphics& g, int, int, int, int, float proportion, float, float,
                          juce::Slider&) override
    {
        StylePainting::drawFilmStripFrame(g, filmStrip, N, frameForProportion(proportion));
    }

    juce::Font getSliderPopupFont(juce::Slider&) override { return font; }

  private:
    juce::Image filmStrip;
    juce::Font font;
};

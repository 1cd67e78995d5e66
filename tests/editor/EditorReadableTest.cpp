// Every text readable at the smallest window: the artwork's smallest legends and the window's own
// texts are at least as tall as the interface face at 8 screen pixels.
#include "BinaryData.h"
#include "CanvasLayout.h"
#include "editor/EditorTestSupport.h"

namespace readable_tests
{
constexpr float minimumTextHeight = 8.0f; // screen pixels of font height
// Brighter than the panel (0x26272a) and the legends' shadow, darker than every legend colour.
constexpr float inkBrightness = 0.4f;
// The reference is set as the small legends are: their dim ink on the panel, so that the
// threshold cuts their anti-aliased edges as it cuts the reference's.
const juce::Colour panel{0xff26272a};
const juce::Colour dimLegend{0xffa9a6a0};

float minimumScale()
{
    return (float)AudioPluginAudioProcessorEditor::minimumWidth / (float)MainWindow::canvasWidth;
}

// The rows of an area that hold ink: the legend's height from its highest to its lowest pixel.
int inkHeight(const juce::Image& image, juce::Rectangle<int> area)
{
    int top = -1, bottom = -1;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getBrightness() > inkBrightness)
            {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
    return top < 0 ? 0 : bottom - top + 1;
}

// The ink height of the text set in the legends' face at a font height that scales to the minimum.
int referenceInkHeight(const juce::String& text, float canvasFontHeight)
{
    auto face = juce::Typeface::createSystemTypefaceFor(BinaryData::helvetica_bold_ttf,
                                                        (size_t)BinaryData::helvetica_bold_ttfSize);
    const juce::Font font = juce::Font(face).withHeight(canvasFontHeight);
    juce::Image image(juce::Image::RGB, 400, 100, true);
    juce::Graphics g(image);
    g.fillAll(panel);
    g.setColour(dimLegend);
    g.setFont(font);
    g.drawText(text, image.getBounds(), juce::Justification::centred, false);
    return inkHeight(image, image.getBounds());
}

struct Legend
{
    const char* text;
    juce::Rectangle<int> area; // on the canvas, around the legend only
};

juce::Rectangle<int> around(juce::Point<int> centre, int width, int height)
{
    return juce::Rectangle<int>(width, height).withCentre(centre);
}

TEST(EditorReadable, TheArtworksSmallestLegendsAreReadableAtTheMinimumSize)
{
    const auto background =
        juce::ImageCache::getFromMemory(BinaryData::background_png, BinaryData::background_pngSize);
    ASSERT_EQ(background.getWidth(), MainWindow::canvasWidth);
    const auto input = CanvasLayout::inputGainSlider.getCentre();
    const auto save = CanvasLayout::saveIconButton;
    const auto remove = CanvasLayout::deleteIconButton;
    const auto arrows = CanvasLayout::previousPresetButton.getUnion(CanvasLayout::nextPresetButton);
    const auto meter = CanvasLayout::inputMeter;
    const auto clip = CanvasLayout::inputClip;
    // The selectors' captions sit below their read-outs, 228 below the top of the switch's frame.
    const auto caption = [](juce::Rectangle<int> frame) {
        return around({frame.getCentreX(), frame.getY() + 228}, 180, 26);
    };
    const Legend legends[] = {
        {"-18", around(input.translated(-26, 45), 40, 22)},
        {"+18", around(input.translated(26, 45), 40, 22)},
        {"SAVE", save.withX(save.getX() - 90).withWidth(82)},
        {"DELETE", remove.withX(remove.getRight() + 8).withWidth(90)},
        {"BROWSE", around({arrows.getCentreX(), CanvasLayout::nextPresetButton.getBottom() + 17}, 110, 22)},
        {"-10", around({meter.getX() + meter.getWidth() / 2, meter.getBottom() + 26}, 40, 22)},
        {"ms", around(CanvasLayout::preDelaySlider.getCentre().translated(0, 52), 40, 26)},
        // Narrow: the OFF of the knob's scale ends just beside it.
        {"Hz", around(CanvasLayout::lowpassSlider.getCentre().translated(0, 52), 30, 26)},
        {"%", around(CanvasLayout::widthSlider.getCentre().translated(0, 52), 40, 26)},
        {"CLIP", around({clip.getCentreX(), clip.getBottom() + 19}, 56, 24)},
        {"SECONDS", caption(CanvasLayout::timeSlider)},
        {"PLATE TYPE", caption(CanvasLayout::plateSlider)},
    };
    const float canvasHeightNeeded = minimumTextHeight / minimumScale();
    for (const auto& legend : legends)
    {
        SCOPED_TRACE(legend.text);
        const int measured = inkHeight(background, legend.area);
        const int needed = referenceInkHeight(legend.text, canvasHeightNeeded);
        ASSERT_GT(needed, 0);
        EXPECT_GE(measured, needed - 1) << "ink " << measured << " canvas pixels, at the minimum "
                                        << (float)measured * minimumScale() << " screen pixels";
    }
}
class EditorReadableTexts : public EditorFixture
{
};

// Every text the window sets itself, in every label and field (the dialogs' too), the value bubble
// and the preset menu, at its font height after the canvas's scale at the minimum size.
TEST_F(EditorReadableTexts, TheWindowsOwnTextsAreReadableAtTheMinimumSize)
{
    auto& editor = openEditor();
    editor.setSize(1, 1);
    editor.setBoundsConstrained(editor.getBounds());
    ASSERT_EQ(editor.getWidth(), AudioPluginAudioProcessorEditor::minimumWidth);
    auto window = canvas();
    const float scale = mainWindow().getTransform().mat00;
    ASSERT_NEAR(scale, minimumScale(), 1e-4);

    std::vector<std::pair<juce::String, float>> fonts;
    std::function<void(juce::Component&)> collect = [&](juce::Component& c)
    {
        const auto name = c.getName().isNotEmpty() ? c.getName() : juce::String(typeid(c).name());
        if (auto* label = dynamic_cast<juce::Label*>(&c))
            fonts.emplace_back("label " + name, label->getFont().getHeight());
        if (auto* field = dynamic_cast<juce::TextEditor*>(&c))
            fonts.emplace_back("field " + name, field->getFont().getHeight());
        for (auto* child : c.getChildren())
            collect(*child);
    };
    window.presetBar.openSaveWindow();
    window.saveWindow.showFailure("A MESSAGE");
    collect(mainWindow());
    fonts.emplace_back("value bubble", window.valueBubble.getFont().getHeight());
    fonts.emplace_back("menu", window.presetSelector.getLookAndFeel().getPopupMenuFont().getHeight());
    ASSERT_GT(fonts.size(), 6u);
    for (const auto& [what, height] : fonts)
        EXPECT_GE(height * scale, minimumTextHeight) << what << ": " << height << " canvas pixels";
}
} // namespace readable_tests

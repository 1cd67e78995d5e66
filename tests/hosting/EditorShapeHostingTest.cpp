// The framework's X11 declarations, to read back what the X server shows.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

#include "BuiltModules.h"
#include "HostExpectations.h"
#include "HostWindowTest.h"
#include "MessageLoop.h"

// The plug-in's window in a host's window of another shape than the canvas's, through the
// framework's hosting, read back from the X server as it shows it: no pixel of the host's window
// is left to the wrappers' black, and the canvas sits centred with the panel's colour around it.
// Runs on a virtual X display (xvfb-run).
namespace
{
constexpr double canvasAspect = 1.7937132;

// What the X server shows of a window on the desktop, as an image (a plug-in's window embedded in
// it included).
juce::Image screenPixelsOf(juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr)
        return {};
    const auto id = (::Window)(juce::pointer_sized_uint)peer->getNativeHandle();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x11 = juce::X11Symbols::getInstance();
    x11->xSync(display, False);
    auto* shown = x11->xGetImage(display, id, 0, 0, (unsigned)window.getWidth(), (unsigned)window.getHeight(),
                                 AllPlanes, ZPixmap);
    if (shown == nullptr)
        return {};
    juce::Image image;
    if (shown->bits_per_pixel == 32)
    {
        image = juce::Image(juce::Image::RGB, shown->width, shown->height, false);
        for (int y = 0; y < shown->height; ++y)
        {
            const auto* row = reinterpret_cast<const juce::uint32*>(shown->data + y * shown->bytes_per_line);
            for (int x = 0; x < shown->width; ++x)
                image.setPixelAt(x, y, juce::Colour((juce::uint32)(row[x] | 0xff000000u)));
        }
    }
    x11->xDestroyImage(shown);
    return image;
}

int brightest(juce::Colour colour)
{
    return juce::jmax(colour.getRed(), colour.getGreen(), colour.getBlue());
}

// Pixels of an area no brighter than 4 of 255 in any channel: the wrappers' black. The panel's
// colour is about 25; the canvas's darkest artwork (its rolled edge) about 6.
int blackPixels(const juce::Image& image, juce::Rectangle<int> area)
{
    int black = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            black += brightest(image.getPixelAt(x, y)) <= 4 ? 1 : 0;
    return black;
}

// Along the middle row (or column), from halfway into each expected margin towards the canvas,
// the first pixel more than 4 levels from the margin's colour there: where the canvas begins.
std::pair<int, int> marginsAlong(const juce::Image& image, bool alongRow, int expectedMargin)
{
    const int length = alongRow ? image.getWidth() : image.getHeight();
    const auto at = [&](int i)
    {
        return brightest(alongRow ? image.getPixelAt(i, image.getHeight() / 2)
                                  : image.getPixelAt(image.getWidth() / 2, i));
    };
    const int from = expectedMargin / 2, to = length - 1 - from;
    int before = from, after = to;
    while (before < length && std::abs(at(before) - at(from)) <= 4)
        ++before;
    while (after >= 0 && std::abs(at(after) - at(to)) <= 4)
        --after;
    return {before, length - 1 - after};
}

struct Shape
{
    int width, height;
};
} // namespace

class EditorShapes : public HostWindowTest
{
  protected:
    // The host's window given the shape; what the screen shows of it once both sides have settled.
    juce::Image showAtShape(juce::AudioPluginInstance& instance, Shape shape)
    {
        editor = showEditor(instance);
        if (editor == nullptr)
            return {};
        runMessagesFor(300);
        editor->setSize(shape.width, shape.height);
        runMessagesFor(700);
        return screenPixelsOf(*editor);
    }

    // The plug-in remembers its canvas's width when its window closes; back at the default size
    // first, so the other tests open it as they expect.
    void closeEditor()
    {
        if (editor == nullptr)
            return;
        editor->setSize(HostExpectations::editorWidth, HostExpectations::editorHeight);
        runMessagesFor(300);
        editor.reset();
        runMessagesFor(50);
    }

    void TearDown() override { closeEditor(); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// The framework's LV2 host gives its window's size to the plug-in's window as it is (the UI's
// resize interface): the plug-in's editor takes it whole.
TEST_F(EditorShapes, Lv2WindowOfAnotherShapeIsPaintedEverywhereWithTheCanvasCentred)
{
    auto instance = BuiltModules::loadLv2(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    for (const auto shape : {Shape{1600, 600}, Shape{800, 900}, Shape{1400, 500}})
    {
        SCOPED_TRACE(juce::String(shape.width) + "x" + juce::String(shape.height));
        const auto shown = showAtShape(*instance, shape);
        ASSERT_TRUE(shown.isValid()) << "no pixels from the X server";
        ASSERT_EQ(shown.getWidth(), shape.width);
        ASSERT_EQ(shown.getHeight(), shape.height);

        // The canvas fills one axis; around it on the other, half of what is left on each side.
        const bool wide = (double)shape.width / shape.height > canvasAspect;
        const int margin = (int)(wide ? (shape.width - shape.height * canvasAspect) / 2.0
                                      : (shape.height - shape.width / canvasAspect) / 2.0);
        const auto whole = shown.getBounds();
        const auto first = wide ? whole.withWidth(margin - 3) : whole.withHeight(margin - 3);
        const auto second =
            wide ? whole.withLeft(shape.width - margin + 3) : whole.withTop(shape.height - margin + 3);
        EXPECT_EQ(blackPixels(shown, first), 0);
        EXPECT_EQ(blackPixels(shown, second), 0);

        // Both margins the panel's colour (the same on each side) and as wide as expected.
        const auto firstColour = shown.getPixelAt(first.getCentreX(), first.getCentreY());
        const auto secondColour = shown.getPixelAt(second.getCentreX(), second.getCentreY());
        EXPECT_NEAR(brightest(firstColour), 25, 12) << firstColour.toDisplayString(false);
        EXPECT_NEAR(brightest(firstColour), brightest(secondColour), 2);
        const auto [before, after] = marginsAlong(shown, wide, margin);
        EXPECT_NEAR(before, margin, 2);
        EXPECT_NEAR(after, margin, 2);
        closeEditor();
    }
}

// The framework's VST3 host asks the plug-in first (checkSizeConstraint) and gives it the
// canvas's shape nearest to the size asked for; the window it ends with is painted to its edges.
TEST_F(EditorShapes, Vst3WindowAskedForAnotherShapeTakesTheCanvasShapePaintedToItsEdges)
{
    auto instance = HostPlatform::loadVst3(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    for (const auto shape : {Shape{1600, 600}, Shape{800, 900}})
    {
        SCOPED_TRACE(juce::String(shape.width) + "x" + juce::String(shape.height));
        const auto shown = showAtShape(*instance, shape);
        ASSERT_TRUE(shown.isValid()) << "no pixels from the X server";
        EXPECT_NEAR((double)shown.getWidth() / shown.getHeight(), canvasAspect, 0.01);
        EXPECT_LE(shown.getWidth(), shape.width);
        EXPECT_LE(shown.getHeight(), shape.height);
        // The outermost rows and columns: the canvas's rolled edge, never the wrapper's black (the
        // framework's host rounds the canvas's shape up, 800 x 447 for 800 wide, a row more than
        // the canvas's own height).
        const auto whole = shown.getBounds();
        for (const auto edge : {whole.withHeight(1), whole.withTop(whole.getBottom() - 1), whole.withWidth(1),
                                whole.withLeft(whole.getRight() - 1)})
            EXPECT_EQ(blackPixels(shown, edge), 0) << edge.toString();
        closeEditor();
    }
}

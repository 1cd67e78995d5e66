// The embedded images: each decodes to its catalogued size and layout, and the artwork in them
// does what the editor relies on (knobs turn, meters fill, dialogs veil the window).

#include "BinaryData.h"
#include "CanvasLayout.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// One row of the image catalogue: the embedded PNG bytes and the shape they must decode to. The
// row holds pointers to the embedded data rather than the data itself, so copying rows into test
// parameters and vectors is cheap.
struct ImageResource
{
    const char* name;
    const char* data;
    int size;
    int width;
    // Frames are stacked top to bottom, so the full image height is frameHeight * frames. The
    // plate strip, for instance, must be 205 * 5 = 1025 pixels high.
    int frameHeight;
    int frames;
    // True when the decoded image must have no alpha channel at all, not merely pixels that happen
    // to be fully opaque.
    bool opaque;
};

// The expected values for the tests below. A new row joins the EmbeddedImage suite by itself, and
// the EmbeddedStrip suite too when it has more than one frame. Names must be unique and made of
// letters, digits and underscores, because they serve both as lookup keys and as GoogleTest name
// suffixes.
const ImageResource imageResources[] = {
    {"background", BinaryData::background_png, BinaryData::background_pngSize, 1826, 1018, 1, true},
    {"bypass_button", BinaryData::bypass_button_png, BinaryData::bypass_button_pngSize, 129, 50, 2, false},
    {"modulation_button", BinaryData::modulation_button_png, BinaryData::modulation_button_pngSize, 129, 50,
     2, false},
    {"input_output_slider", BinaryData::input_output_slider_png, BinaryData::input_output_slider_pngSize, 80,
     68, 147, false},
    {"plate", BinaryData::plate_png, BinaryData::plate_pngSize, 200, 205, 5, false},
    {"time", BinaryData::time_png, BinaryData::time_pngSize, 200, 205, 7, false},
    {"drive", BinaryData::drive_png, BinaryData::drive_pngSize, 110, 110, 128, false},
    {"mix", BinaryData::mix_png, BinaryData::mix_pngSize, 170, 170, 129, false},
    {"small", BinaryData::small_png, BinaryData::small_pngSize, 75, 75, 129, false},
    {"meter", BinaryData::meter_png, BinaryData::meter_pngSize, 344, 18, 147, false},
    {"clipping", BinaryData::clipping_png, BinaryData::clipping_pngSize, 26, 26, 2, false},
    {"preset_dropdown", BinaryData::preset_dropdown_png, BinaryData::preset_dropdown_pngSize, 730, 64, 1,
     false},
    {"preset_left_button", BinaryData::preset_left_button_png, BinaryData::preset_left_button_pngSize, 40, 40,
     1, false},
    {"preset_right_button", BinaryData::preset_right_button_png, BinaryData::preset_right_button_pngSize, 40,
     40, 1, false},
    {"save_icon", BinaryData::save_icon_png, BinaryData::save_icon_pngSize, 40, 40, 1, false},
    {"delete_icon", BinaryData::delete_icon_png, BinaryData::delete_icon_pngSize, 40, 40, 1, false},
    {"save_user_preset_window", BinaryData::save_user_preset_window_png,
     BinaryData::save_user_preset_window_pngSize, 1826, 1018, 1, false},
    {"delete_user_preset_window", BinaryData::delete_user_preset_window_png,
     BinaryData::delete_user_preset_window_pngSize, 1826, 1018, 1, false},
    {"save_button", BinaryData::save_button_png, BinaryData::save_button_pngSize, 227, 68, 1, false},
    {"delete_button", BinaryData::delete_button_png, BinaryData::delete_button_pngSize, 227, 68, 1, false},
    {"cancel_button", BinaryData::cancel_button_png, BinaryData::cancel_button_pngSize, 227, 68, 1, false},
};

// Searches the table in order and returns a reference into it, which stays valid for the whole
// run. An unknown name throws instead of giving a default row, so a misspelt name cannot let a
// test pass on the wrong picture.
const ImageResource& resourceNamed(const std::string& name)
{
    for (const auto& resource : imageResources)
        if (name == resource.name)
            return resource;
    throw std::invalid_argument("no image resource " + name);
}

// Goes through JUCE's image cache, so repeated calls for one resource can share a single decoded
// picture. Treat the result as read-only: drawing into it could change what other tests see. Data
// that cannot be decoded gives an invalid image.
juce::Image decode(const ImageResource& resource)
{
    return juce::ImageCache::getFromMemory(resource.data, resource.size);
}

// Frame 0 is at the top. Frame 2 of the plate strip starts at y = 2 * 205 = 410. The clipped image
// refers to the strip's own pixels, so taking a frame copies nothing.
juce::Image frameOf(const juce::Image& strip, int frameHeight, int frame)
{
    return strip.getClippedImage({0, frame * frameHeight, strip.getWidth(), frameHeight});
}

// Exact comparison that stops at the first differing pixel. Images of different size count as
// different, and two invalid images count as equal because both have empty bounds.
bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// Saturated warm pixels: the amber of lit indicators and the red of alarms, never the greys
// of the panel, knobs and legends.
bool isLitWarm(juce::Colour c)
{
    // Green is not tested, so red, amber and yellow all pass. Amber of 255, 160, 0 passes, while a
    // light grey of 200, 200, 200 fails on its blue. The difference test still matters after the
    // first two limits: red 200 with blue 100 meets both, but its difference of 100 is too small.
    return c.getAlpha() > 128 && c.getRed() > 190 && c.getBlue() < 110 && c.getRed() - c.getBlue() > 120;
}

int countLitWarm(const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += isLitWarm(image.getPixelAt(x, y)) ? 1 : 0;
    return count;
}

// GoogleTest appends this to each test's name, so a failure is reported under the image's name
// instead of a bare index.
std::string resourceTestName(const testing::TestParamInfo<ImageResource>& test)
{
    return test.param.name;
}

//==============================================================================
class EmbeddedImage : public testing::TestWithParam<ImageResource>
{
};

TEST_P(EmbeddedImage, DecodesToItsCataloguedSizeAndFormat)
{
    const auto& resource = GetParam();
    // An empty resource or a failed decode ends the test here, since the size checks below would
    // then only add noise.
    ASSERT_GT(resource.size, 0);
    const auto image = decode(resource);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), resource.width);
    EXPECT_EQ(image.getHeight(), resource.frameHeight * resource.frames);
    // The remainder catches a strip with a partial frame at its end. A plate strip 1030 pixels
    // high would still divide into 5 frames, but would leave 5 rows over.
    EXPECT_EQ(image.getHeight() % resource.frameHeight, 0);
    EXPECT_EQ(image.getHeight() / resource.frameHeight, resource.frames);
    EXPECT_EQ(image.hasAlphaChannel(), !resource.opaque);
}

INSTANTIATE_TEST_SUITE_P(AllImages, EmbeddedImage, testing::ValuesIn(imageResources), resourceTestName);

//==============================================================================
class EmbeddedStrip : public testing::TestWithParam<ImageResource>
{
};

TEST_P(EmbeddedStrip, AdjacentFramesDifferAndTheFirstDiffersFromTheLast)
{
    const auto& resource = GetParam();
    const auto strip = decode(resource);
    // Starts at 1 because each frame is compared with the one before it. Repeats further apart are
    // not looked for here; SwitchStrips compares every pair for the plate and time strips.
    for (int frame = 1; frame < resource.frames; ++frame)
        EXPECT_FALSE(samePixels(frameOf(strip, resource.frameHeight, frame - 1),
                                frameOf(strip, resource.frameHeight, frame)))
            << "frames " << frame - 1 << " and " << frame;
    EXPECT_FALSE(samePixels(frameOf(strip, resource.frameHeight, 0),
                            frameOf(strip, resource.frameHeight, resource.frames - 1)));
}

// Single-frame images are left out because their first frame is also their last, so the
// first-against-last check could not hold for them.
std::vector<ImageResource> stripResources()
{
    std::vector<ImageResource> strips;
    std::copy_if(std::begin(imageResources), std::end(imageResources), std::back_inserter(strips),
                 [](const ImageResource& resource) { return resource.frames > 1; });
    return strips;
}

INSTANTIATE_TEST_SUITE_P(AllStrips, EmbeddedStrip, testing::ValuesIn(stripResources()), resourceTestName);

//==============================================================================
// The white pointer of a knob frame: the centroid of its near-white pixels relative to the frame
// centre, as an angle clockwise from twelve o'clock.
double pointerAngleDegrees(const juce::Image& frame)
{
    // Offsets are summed from pixel centres, hence the added 0.5. In a frame 110 pixels wide,
    // columns 54 and 55 lie at -0.5 and +0.5, so a pointer straight up the middle averages to
    // zero.
    double sumX = 0.0, sumY = 0.0;
    int count = 0;
    for (int y = 0; y < frame.getHeight(); ++y)
        for (int x = 0; x < frame.getWidth(); ++x)
        {
            const auto c = frame.getPixelAt(x, y);
            // Translucent edge pixels are skipped, so only the solid body of the pointer sets the
            // angle.
            if (c.getAlpha() == 255 && c.getRed() > 225 && c.getGreen() > 225 && c.getBlue() > 215)
            {
                sumX += x + 0.5 - frame.getWidth() * 0.5;
                sumY += y + 0.5 - frame.getHeight() * 0.5;
                ++count;
            }
        }
    // NaN fails every comparison the knob tests make, so a frame without a visible pointer is
    // reported as a failure instead of passing as angle 0.
    if (count == 0)
        return std::nan("");
    // The arguments are x and then -y, the reverse of the usual atan2 order, because zero is at
    // twelve o'clock and image y grows downwards. A centroid at (10, 10), lower right, gives
    // atan2(10, -10) = 135 degrees, and (-10, 10) gives -135. The jump from 180 to -180 lies at
    // six o'clock, outside the knobs' sweep.
    return juce::radiansToDegrees(std::atan2(sumX / count, -sumY / count));
}

class KnobStrip : public testing::TestWithParam<std::string>
{
};

TEST_P(KnobStrip, PointerTurnsClockwiseFromLowerLeftToLowerRight)
{
    const auto& resource = resourceNamed(GetParam());
    const auto strip = decode(resource);
    const auto angleAt = [&](int frame)
    { return pointerAngleDegrees(frameOf(strip, resource.frameHeight, frame)); };

    // Pointer angles are found from anti-aliased pixels; a few degrees either way is drawing detail.
    constexpr double toleranceDegrees = 8.0;
    EXPECT_NEAR(angleAt(0), -135.0, toleranceDegrees);
    // With 129 frames the middle one is 64, exactly half way. With 128 frames the division gives
    // 63, about one degree short of the top for an even sweep, which the wider tolerance allows
    // for.
    EXPECT_NEAR(angleAt((resource.frames - 1) / 2), 0.0, toleranceDegrees + 3.0);
    EXPECT_NEAR(angleAt(resource.frames - 1), 135.0, toleranceDegrees);

    double previous = angleAt(0);
    // Frames are compared eight apart because one step is small next to drawing noise: 270 degrees
    // over 128 steps is about 2.1 degrees each, but about 17 over eight.
    for (int frame = 8; frame < resource.frames; frame += 8)
    {
        const auto angle = angleAt(frame);
        EXPECT_GT(angle, previous) << "frame " << frame;
        previous = angle;
    }
}

INSTANTIATE_TEST_SUITE_P(AllKnobs, KnobStrip,
                         testing::Values("drive", "mix", "small", "input_output_slider"));

TEST_P(KnobStrip, FrameCornersStayClearForThePanelScale)
{
    // The scale marks are printed on the panel around each knob; a frame that painted its
    // corners would hide them.
    const auto& resource = resourceNamed(GetParam());
    const auto strip = decode(resource);
    // Width and height less one are the last valid column and row. For the drive strip both are
    // 109, so the bottom corners of frame 3 are read at y = 3 * 110 + 109 = 439.
    const auto w = resource.width - 1;
    const auto h = resource.frameHeight - 1;
    for (int frame = 0; frame < resource.frames; ++frame)
        for (const auto corner :
             {juce::Point<int>(0, 0), juce::Point<int>(w, 0), juce::Point<int>(0, h), juce::Point<int>(w, h)})
            ASSERT_EQ(strip.getPixelAt(corner.x, frame * resource.frameHeight + corner.y).getAlpha(), 0)
                << "frame " << frame << " corner " << corner.toString();
}

//==============================================================================
TEST(SwitchStrips, EveryPlateAndTimeFrameIsDistinct)
{
    for (const auto* name : {"plate", "time"})
    {
        const auto& resource = resourceNamed(name);
        const auto strip = decode(resource);
        // Pairs are taken with b above a, so none is compared twice: 10 pairs for the five plate
        // frames and 21 for the seven time frames.
        for (int a = 0; a < resource.frames; ++a)
            for (int b = a + 1; b < resource.frames; ++b)
                EXPECT_FALSE(samePixels(frameOf(strip, resource.frameHeight, a),
                                        frameOf(strip, resource.frameHeight, b)))
                    << name << " frames " << a << " and " << b;
    }
}

TEST(SwitchStrips, LatchingButtonsLightUpWhenOn)
{
    for (const auto* name : {"bypass_button", "modulation_button"})
    {
        const auto& resource = resourceNamed(name);
        const auto strip = decode(resource);
        // Frame 0 is the off state and frame 1 the on state. Off must hold no lit pixel at all,
        // while on needs more than 100 of its 129 * 50 = 6450 pixels lit.
        const auto off = countLitWarm(frameOf(strip, resource.frameHeight, 0));
        const auto on = countLitWarm(frameOf(strip, resource.frameHeight, 1));
        EXPECT_EQ(off, 0) << name;
        EXPECT_GT(on, 100) << name;
    }
}

TEST(SwitchStrips, ClipLampIsDarkInTheUpperFrameAndLitInTheLower)
{
    const auto& resource = resourceNamed("clipping");
    const auto strip = decode(resource);
    EXPECT_EQ(countLitWarm(frameOf(strip, resource.frameHeight, 0)), 0);
    EXPECT_GT(countLitWarm(frameOf(strip, resource.frameHeight, 1)), 60);
}

//==============================================================================
int litColumns(const juce::Image& frame)
{
    // The result is the position of the rightmost lit column plus one, not a count of lit columns,
    // so gaps between segments do not shorten the bar. A frame with nothing lit gives 0.
    int columns = 0;
    for (int x = 0; x < frame.getWidth(); ++x)
        for (int y = 0; y < frame.getHeight(); ++y)
            if (isLitWarm(frame.getPixelAt(x, y)))
            {
                columns = x + 1;
                // Leaves only the inner loop: one lit pixel settles this column, and the scan goes
                // on to the next.
                break;
            }
    return columns;
}

TEST(MeterStrip, FillsFromEmptyToFullAcrossItsFrames)
{
    const auto& resource = resourceNamed("meter");
    const auto strip = decode(resource);
    EXPECT_EQ(litColumns(frameOf(strip, resource.frameHeight, 0)), 0);
    // At least 339 of the 344 columns must be reached, which leaves a few for the bar's right-hand
    // end.
    EXPECT_GT(litColumns(frameOf(strip, resource.frameHeight, resource.frames - 1)), resource.width - 6);

    int previous = 0;
    // Equal neighbours are accepted, so the bar may pause but never shrink. Frames run from 0 to
    // 146, which makes 73 the middle one, where the bar must end within 12 columns of 172.
    for (int frame = 1; frame < resource.frames; ++frame)
    {
        const auto columns = litColumns(frameOf(strip, resource.frameHeight, frame));
        EXPECT_GE(columns, previous) << "frame " << frame;
        previous = columns;
    }
    // Half way along the strip the bar is about half full.
    EXPECT_NEAR(litColumns(frameOf(strip, resource.frameHeight, 73)), resource.width / 2, 12);
}

TEST(MeterStrip, TwoTopAndTwoBottomRowsOfEveryFrameAreClear)
{
    const auto& resource = resourceNamed("meter");
    const auto strip = decode(resource);
    // Rows are counted within a frame, here 0, 1, 16 and 17, then shifted by the frame's start.
    // Row 17 of frame 2 is therefore read at y = 2 * 18 + 17 = 53.
    for (int frame = 0; frame < resource.frames; ++frame)
        for (const auto row : {0, 1, resource.frameHeight - 2, resource.frameHeight - 1})
            for (int x = 0; x < resource.width; ++x)
                ASSERT_EQ(strip.getPixelAt(x, frame * resource.frameHeight + row).getAlpha(), 0)
                    << "frame " << frame << " row " << row << " x " << x;
}

//==============================================================================
// The canvas rectangles of the controls drawn over the background.
const juce::Rectangle<int> controlsOnTheBackground[] = {
    CanvasLayout::timeSlider,       CanvasLayout::plateSlider, CanvasLayout::mixSlider,
    CanvasLayout::preDelaySlider,   CanvasLayout::widthSlider, CanvasLayout::highpassSlider,
    CanvasLayout::lowpassSlider,    CanvasLayout::driveSlider, CanvasLayout::inputGainSlider,
    CanvasLayout::outputGainSlider, CanvasLayout::inputMeter,  CanvasLayout::outputMeter,
    CanvasLayout::inputClip,        CanvasLayout::outputClip,
};

TEST(Background, EveryControlHasLegendsAroundIt)
{
    const auto background = decode(resourceNamed("background"));
    // Printed legends are light grey to white; the panel itself stays dark.
    constexpr float legendBrightness = 0.6f;
    constexpr int minimumLegendPixels = 80;
    for (const auto& control : controlsOnTheBackground)
    {
        // The rectangle grows by 60 pixels on each side and is then cut to the image, so controls
        // near the border do not cause reads outside it. The area under the control itself is
        // counted too.
        const auto surroundings = control.expanded(60).getIntersection(background.getBounds());
        int legendPixels = 0;
        for (int y = surroundings.getY(); y < surroundings.getBottom(); ++y)
            for (int x = surroundings.getX(); x < surroundings.getRight(); ++x)
                legendPixels +=
                    background.getPixelAt(x, y).getPerceivedBrightness() > legendBrightness ? 1 : 0;
        EXPECT_GE(legendPixels, minimumLegendPixels) << control.toString();
    }
}

TEST(Background, PanelIsDark)
{
    const auto background = decode(resourceNamed("background"));
    double brightness = 0.0;
    int samples = 0;
    // Every ninth pixel in both directions is enough for an average: 203 columns by 114 rows, or
    // 23142 samples instead of almost 1.9 million pixels.
    for (int y = 0; y < background.getHeight(); y += 9)
        for (int x = 0; x < background.getWidth(); x += 9)
        {
            brightness += background.getPixelAt(x, y).getPerceivedBrightness();
            ++samples;
        }
    // White legends need a dark plate behind them to stay readable when the window is small.
    EXPECT_LT(brightness / samples, 0.25);
}

//==============================================================================
// The margin the edges of the dialog panel drawn in the backdrops may be soft in.
constexpr int panelEdgeMargin = 3;

class DialogBackdrop : public testing::TestWithParam<std::string>
{
};

TEST_P(DialogBackdrop, VeilsTheWindowAroundAnOpaquePanel)
{
    // The window-wide backdrop is checked in two parts: single points on the veil must be partly
    // transparent, and a grid over the dialog panel must be fully opaque.
    const auto backdrop = decode(resourceNamed(GetParam()));
    ASSERT_TRUE(backdrop.isValid());

    // About 85 % opaque: 217 of 255, give or take a step of rounding.
    constexpr int veilAlpha = 217;
    constexpr int veilTolerance = 4;
    // These points must all lie outside the dialog panel; if the panel in CanvasLayout moves or
    // grows, they need another look. (1825, 1017) is the last pixel of the 1826 by 1018 picture.
    // Alpha from 213 to 221 is accepted.
    for (const auto point :
         {juce::Point<int>(0, 0), juce::Point<int>(1825, 1017), juce::Point<int>(200, 500),
          juce::Point<int>(913, 100), juce::Point<int>(913, 900), juce::Point<int>(1600, 500),
          juce::Point<int>(449, 500), juce::Point<int>(913, 233)})
        EXPECT_NEAR(backdrop.getPixelAt(point.x, point.y).getAlpha(), veilAlpha, veilTolerance)
            << point.toString();

    // Drops three pixels from each side so that soft panel edges are not tested, then samples
    // every seventh pixel of the rest.
    const auto inside = CanvasLayout::dialogPanel.reduced(panelEdgeMargin);
    for (int y = inside.getY(); y < inside.getBottom(); y += 7)
        for (int x = inside.getX(); x < inside.getRight(); x += 7)
            ASSERT_EQ(backdrop.getPixelAt(x, y).getAlpha(), 255) << x << ", " << y;
}

TEST_P(DialogBackdrop, VeilIsDark)
{
    // Perceived brightness is worked out from the colour alone and ignores alpha, so this checks
    // the tint of the veil while the test above checks its strength.
    const auto veil = decode(resourceNamed(GetParam())).getPixelAt(100, 100);
    EXPECT_LT(veil.getPerceivedBrightness(), 0.08f);
}

INSTANTIATE_TEST_SUITE_P(BothDialogs, DialogBackdrop,
                         testing::Values("save_user_preset_window", "delete_user_preset_window"));

TEST(DialogBackdrops, SaveAndDeleteAreDifferentPictures)
{
    EXPECT_FALSE(samePixels(decode(resourceNamed("save_user_preset_window")),
                            decode(resourceNamed("delete_user_preset_window"))));
}

//==============================================================================
TEST(ButtonArtwork, EachButtonAndIconHasItsOwnPicture)
{
    // Grouped by size, 227 by 68 and 40 by 40. Pictures from different groups would differ by
    // their bounds alone, so comparing across groups would prove nothing about the artwork.
    const std::vector<std::vector<std::string>> groups = {
        {"save_button", "delete_button", "cancel_button"},
        {"preset_left_button", "preset_right_button", "save_icon", "delete_icon"},
    };
    for (const auto& group : groups)
        for (size_t a = 0; a < group.size(); ++a)
            for (size_t b = a + 1; b < group.size(); ++b)
                EXPECT_FALSE(samePixels(decode(resourceNamed(group[a])), decode(resourceNamed(group[b]))))
                    << group[a] << " and " << group[b];
}

TEST(ButtonArtwork, PresetArrowsAreMirrorImages)
{
    const auto left = decode(resourceNamed("preset_left_button"));
    const auto right = decode(resourceNamed("preset_right_button"));
    // The chevrons point away from each other: the left one's ink leans left.
    const auto inkCentreX = [](const juce::Image& image)
    {
        // Averages the x positions of the bright pixels, so the result shows which way the weight
        // of the drawing leans.
        double sum = 0.0;
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt(x, y).getPerceivedBrightness() > 0.8f)
                {
                    sum += x;
                    ++count;
                }
        // With no bright pixel the result is NaN, which makes the comparison below fail instead of
        // passing on a blank icon.
        return count > 0 ? sum / count : std::nan("");
    };
    EXPECT_LT(inkCentreX(left), inkCentreX(right));
}
} // namespace

// Meter ballistics and frames, and the clip indicators, checked on the pixels they paint.
#include <atomic>

#include "BinaryData.h"
#include "editor/EditorTestSupport.h"

namespace
{
// The strip is fetched once and kept in a function static, so the many frame comparisons share one
// decoded image.
const juce::Image& meterStrip()
{
    static const auto strip =
        juce::ImageCache::getFromMemory(BinaryData::meter_png, BinaryData::meter_pngSize);
    return strip;
}

// Which frame of the strip each bar of a rendered 344 x 42 meter shows (-1: none matches).
int frameOfBar(const juce::Image& rendered, int barTop)
{
    // The search runs upwards and stops at the first match, so if two frames looked alike the
    // lower number would be reported.
    for (int frame = 0; frame < GainMeter::frameCount; ++frame)
        if (samePixels(rendered, {0, barTop, 344, 18}, meterStrip(), {0, frame * 18, 344, 18}))
            return frame;
    return -1;
}

struct MeterRig
{
    // This size holds two 18 pixel bars at y 0 and 26, with 8 pixels between them, at the strip's
    // own scale, so pixels can be compared one to one.
    explicit MeterRig(float level) : left(level), right(level) { meter.setSize(344, 42); }

    // One display refresh: one paint. Returns the frames of the upper and lower bar.
    std::pair<int, int> paint()
    {
        const auto image = render(meter);
        return {frameOfBar(image, 0), frameOfBar(image, 26)};
    }

    // Declared before the meter, which is given the addresses of both: members are built in this
    // order and destroyed in reverse, so the levels outlive the meter.
    std::atomic<float> left, right;
    GainMeter meter{&left, &right};
};

struct ClipRig
{
    ClipRig(float l, float r) : left(l), right(r) { clip.setSize(26, 26); }
    std::atomic<float> left, right;
    Clip clip{&left, &right};
};

// Half 0 is the upper, unlit picture of the strip and half 1 the lit one, which starts 26 pixels
// down.
bool showsClipHalf(Clip& clip, int half)
{
    const auto strip =
        juce::ImageCache::getFromMemory(BinaryData::clipping_png, BinaryData::clipping_pngSize);
    return samePixels(render(clip), {0, 0, 26, 26}, strip, {0, half * 26, 26, 26});
}
} // namespace

TEST(EditorMeters, TheMeterArtworkTellsItsFramesApart)
{
    ASSERT_EQ(meterStrip().getHeight(), 147 * 18);
    // The other tests expect these frames by number. If one looked like its predecessor,
    // frameOfBar would report the predecessor and an error of one frame would be misread.
    for (int frame : {72, 73, 141, 146})
        EXPECT_FALSE(
            samePixels(meterStrip(), {0, frame * 18, 344, 18}, meterStrip(), {0, (frame - 1) * 18, 344, 18}))
            << "frame " << frame << " differs from the one before";
}

TEST(EditorMeters, LevelMapsToTheTopTwentyDecibels)
{
    struct Case
    {
        float level;
        int frame;
    };
    // The expected frames fit (level + 20) / 20 * 146, rounded down and held within 0 to 146: -10
    // gives 73, and -0.6 gives 141.62, so 141. Both -100 and 3 land on the ends.
    for (const auto& c : {Case{-100.0f, 0}, Case{-20.0f, 0}, Case{-10.0f, 73}, Case{-0.6f, 141},
                          Case{0.0f, 146}, Case{3.0f, 146}})
        EXPECT_EQ(GainMeter::frameForLevel(c.level), c.frame) << c.level;
}

TEST(EditorMeters, SteadyMinusTenShowsFrame73InBothBarsAtTheFirstPaint)
{
    MeterRig rig(-10.0f);
    // The first paint has no earlier value to fall from, so it takes the level as it is.
    EXPECT_EQ(rig.paint(), std::make_pair(73, 73));
}

TEST(EditorMeters, FallFromFullScaleClosesThreePercentOfTheGapPerPaint)
{
    MeterRig rig(0.0f);
    EXPECT_EQ(rig.paint(), std::make_pair(146, 146));
    rig.left = -20.0f;
    rig.right = -20.0f;
    // One paint closes 3% of the 20 dB gap, so 0 becomes -0.6, which is frame 141.
    EXPECT_EQ(rig.paint().first, 141);
    EXPECT_NEAR(rig.meter.getDisplayedLeft(), -0.6f, 1e-5f);
    // With the paint before this loop and the one after it, 23 paints follow the drop. The gap
    // left is 20 * 0.97^23, about 9.93 dB, so the display stands near -10.07, in frame 72.
    for (int i = 1; i < 22; ++i)
        rig.paint();
    const auto frames = rig.paint();
    EXPECT_EQ(frames, std::make_pair(72, 72));
    EXPECT_NEAR(rig.meter.getDisplayedLeft(), -10.1f, 0.05f);
    for (int i = 0; i < 1000; ++i)
        rig.paint();
    EXPECT_GT(rig.meter.getDisplayedLeft(), -20.0f) << "approaches the floor from above";
    EXPECT_EQ(rig.paint().first, 0);
}

TEST(EditorMeters, ChannelsHaveTheirOwnBars)
{
    MeterRig rig(-20.0f);
    // Set before the first paint, so the upper bar shows full scale at once and no fall is
    // involved.
    rig.left = 0.0f;
    EXPECT_EQ(rig.paint(), std::make_pair(146, 0));
}

TEST(EditorMeters, ClipLightsAboveFullScaleOnly)
{
    struct Case
    {
        float left, right;
        bool lit;
    };
    // The threshold is strict: exactly 0 stays dark and 0.01 lights. One channel above it is
    // enough, whichever side it is on.
    for (const auto& c : {Case{0.0f, 0.0f, false}, Case{0.01f, -3.0f, true}, Case{-100.0f, 0.01f, true},
                          Case{-1.0f, -1.0f, false}})
    {
        SCOPED_TRACE(juce::String(c.left) + " " + juce::String(c.right));
        ClipRig rig(c.left, c.right);
        EXPECT_EQ(rig.clip.isLit(), c.lit);
        EXPECT_TRUE(showsClipHalf(rig.clip, c.lit ? 1 : 0));
    }
}

TEST(EditorMeters, ClipDoesNotLatch)
{
    ClipRig rig(0.5f, 0.5f);
    EXPECT_TRUE(showsClipHalf(rig.clip, 1));
    rig.left = -6.0f;
    rig.right = -6.0f;
    EXPECT_TRUE(showsClipHalf(rig.clip, 0));
}

using EditorMetersInEditor = EditorFixture;

TEST_F(EditorMetersInEditor, BeforeTheFirstBlockTheBarsAreEmptyAndTheClipsOff)
{
    openEditor();
    auto window = canvas();
    for (auto* meter : {&window.inputMeter, &window.outputMeter})
    {
        const auto image = render(*meter);
        EXPECT_EQ(frameOfBar(image, 0), 0);
        EXPECT_EQ(frameOfBar(image, 26), 0);
    }
    EXPECT_FALSE(window.inputClip.isLit());
    EXPECT_FALSE(window.outputClip.isLit());
}

TEST_F(EditorMetersInEditor, MetersReadTheirOwnPairOfLevels)
{
    // The levels are set before the editor opens, so the first render already shows their final
    // frames. The four values give four different frames, so a swapped side or pair would show.
    processor->inputLevelLeft = -10.0f;
    processor->inputLevelRight = -20.0f;
    processor->outputLevelLeft = 1.0f;
    processor->outputLevelRight = -5.0f;
    openEditor();
    auto window = canvas();
    const auto input = render(window.inputMeter);
    const auto output = render(window.outputMeter);
    EXPECT_EQ(frameOfBar(input, 0), 73);
    EXPECT_EQ(frameOfBar(input, 26), 0);
    EXPECT_EQ(frameOfBar(output, 0), 146);
    EXPECT_EQ(frameOfBar(output, 26), GainMeter::frameForLevel(-5.0f));
    EXPECT_FALSE(window.inputClip.isLit());
    EXPECT_TRUE(window.outputClip.isLit());
}

TEST_F(EditorMetersInEditor, DisplayRefreshesRepaintTheMetersOnScreen)
{
    auto& editor = openEditor();
    editor.addToDesktop(0);
    editor.setVisible(true);
    processor->inputLevelLeft = -10.0f;
    processor->inputLevelRight = -10.0f;
    // Nothing but the display refresh drives the meter; after a few frames its level has arrived.
    pumpMessages(300);
    EXPECT_FLOAT_EQ(canvas().inputMeter.getDisplayedLeft(), -10.0f);
    processor->inputLevelLeft = -20.0f;
    pumpMessages(300);
    // From -10 towards -20 the first refresh gives -10.3 and the second about -10.59, so passing
    // -10.5 takes at least two refreshes.
    EXPECT_LT(canvas().inputMeter.getDisplayedLeft(), -10.5f) << "the fall is animated";
}

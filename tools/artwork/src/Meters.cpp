#include "Painting.h"
#include "Pieces.h"

using namespace juce;

namespace
{
constexpr int meterWidth = 344;
constexpr int meterFrameHeight = 18;
// Two clear rows above and below: the meter draws its lower bar partly outside its bounds.
const Rectangle<int> barArea{0, 2, meterWidth, 14};
constexpr int segmentWidth = 9;
constexpr int segmentGap = 2;

Colour segmentColour(float segmentCentreX)
{
    const auto db = -pieces::meterRangeDb + pieces::meterRangeDb * segmentCentreX / (float)meterWidth;
    if (db > -3.0f)
        return palette::alarm;
    if (db > -8.0f)
        return Colour(0xffff7d22);
    return Colour(0xffffb54d);
}

void drawMeterFrame(Graphics& g, int frame)
{
    g.setColour(Colour(0xff070707));
    g.fillRect(barArea);
    g.setColour(Colours::white.withAlpha(0.10f));
    g.drawHorizontalLine(barArea.getBottom() - 1, 0.0f, (float)meterWidth);

    // The fill runs over the segments only, so every frame lights a little more than the last.
    const auto segments = barArea.reduced(2, 1);
    const auto litWidth = segments.getX() + roundToInt((float)segments.getWidth() * (float)frame /
                                                       (float)(pieces::meterFrames - 1));
    for (int x = segments.getX(); x < segments.getRight(); x += segmentWidth + segmentGap)
    {
        const auto segment = Rectangle<int>(x, segments.getY(), jmin(segmentWidth, segments.getRight() - x),
                                            segments.getHeight());
        const auto colour = segmentColour((float)segment.getCentreX());
        g.setColour(colour.withAlpha(0.13f));
        g.fillRect(segment);

        const auto lit = segment.withRight(jmin(segment.getRight(), litWidth));
        if (!lit.isEmpty())
        {
            g.setColour(colour);
            g.fillRect(lit);
            g.setColour(Colours::white.withAlpha(0.35f));
            g.fillRect(lit.withHeight(2));
        }

        // Light bleeds into the gap after a lit segment, so every step of the strip shows.
        const auto gap = Rectangle<int>(segment.getRight(), segment.getY(), segmentGap, segment.getHeight());
        const auto litGap = gap.withRight(jmin(gap.getRight(), litWidth));
        if (!litGap.isEmpty())
        {
            g.setColour(colour.withAlpha(0.3f));
            g.fillRect(litGap);
        }
    }
}
} // namespace

namespace pieces
{
Image meterBar()
{
    return strips::make(meterWidth, meterFrameHeight, meterFrames, drawMeterFrame);
}

Image clipLamp()
{
    return strips::make(26, 26, 2,
                        [](Graphics& g, int frame) {
                            hardware::drawLamp(g, {13.0f, 13.0f}, 8.0f, palette::alarm, frame == 1);
                        });
}
} // namespace pieces

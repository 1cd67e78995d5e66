#include "Painting.h"
#include "Pieces.h"

using namespace juce;

namespace
{
// The knob fills its frame but leaves room for its shadow; the frame's corners stay clear so the
// scale printed on the panel shows through around it.
Image knobStrip(int frameWidth, int frameHeight, int frames, float radius, const hardware::KnobLook& look)
{
    const Point<float> centre{frameWidth * 0.5f, frameHeight * 0.5f};
    return strips::make(frameWidth, frameHeight, frames,
                        [&](Graphics& g, int frame)
                        {
                            const auto proportion = (float)frame / (float)(frames - 1);
                            hardware::drawKnob(g, centre, radius, geometry::travelAngle(proportion), look);
                        });
}
} // namespace

namespace pieces
{
Image mixKnob()
{
    hardware::KnobLook look;
    look.grips = 56;
    look.capTop = Colour(0xff606267);
    return knobStrip(170, 170, 129, 64.0f, look);
}

Image driveKnob()
{
    hardware::KnobLook look;
    look.grips = 44;
    return knobStrip(110, 110, 128, 41.0f, look);
}

Image smallKnob()
{
    hardware::KnobLook look;
    look.grips = 30;
    return knobStrip(75, 75, 129, 27.0f, look);
}

Image gainKnob()
{
    hardware::KnobLook look;
    look.grips = 28;
    return knobStrip(80, 68, 147, 25.0f, look);
}
} // namespace pieces

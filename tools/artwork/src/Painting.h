#pragma once

#include <functional>

#include <juce_graphics/juce_graphics.h>

// The drawing vocabulary shared by every piece of artwork: one palette, one pair of typefaces,
// and the few hardware elements (brushed panels, screws, knobs, lamps) the unit is made of.
namespace palette
{
using juce::Colour;
inline const Colour panel{0xff26272a};
inline const Colour panelDark{0xff17181a};
inline const Colour recess{0xff121315};
inline const Colour legend{0xffeeeae2};
inline const Colour legendDim{0xffa9a6a0};
inline const Colour scale{0xff8d8a85};
inline const Colour accent{0xffffa03c};
inline const Colour accentDeep{0xffc25e12};
inline const Colour alarm{0xffff3b2a};
inline const Colour displayGlass{0xff0c0b0a};
} // namespace palette

namespace legends
{
// Typefaces made from the font files' bytes, so text looks the same on every machine.
juce::Font regular(float height);
juce::Font bold(float height);

// Draws one line of text centred on a point, with the faint shadow that keeps printed legends
// readable on brushed metal when the window is scaled down.
void drawCentred(juce::Graphics& g, const juce::String& text, juce::Point<float> centre,
                 const juce::Font& font, juce::Colour colour);
void drawInBox(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
               const juce::Font& font, juce::Colour colour, juce::Justification justification);
} // namespace legends

namespace geometry
{
// Knob angles are measured clockwise from twelve o'clock; the travel runs from -135 to +135 deg.
constexpr float travelStartDegrees = -135.0f;
constexpr float travelEndDegrees = 135.0f;

float travelAngle(float proportion);
float stepAngle(int step, int steps, float spreadDegrees);
juce::Point<float> onCircle(juce::Point<float> centre, float radius, float angle);
} // namespace geometry

namespace strips
{
// Stacks frames top to bottom into one transparent image; frame 0 is the top one.
juce::Image make(int frameWidth, int frameHeight, int frames,
                 const std::function<void(juce::Graphics&, int frame)>& drawFrame);
juce::Image frameOf(const juce::Image& strip, int frameHeight, int frame);
} // namespace strips

namespace hardware
{
// Fills an area of an opaque image with horizontally brushed metal; the grain comes from a
// fixed seed, so the same pixels come out every run.
void brushMetal(juce::Image& image, juce::Rectangle<int> area, juce::Colour base, int seed, float grainDepth);

void drawScrew(juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle);
void drawRecess(juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour fill);
void drawRaisedPlate(juce::Graphics& g, juce::Rectangle<float> area, float corner);
void drawEngravedLine(juce::Graphics& g, juce::Line<float> line);

struct KnobLook
{
    juce::Colour capTop{0xff54565b};
    juce::Colour capBottom{0xff1c1d20};
    int grips = 40;          // knurled ridges around the skirt
    float capRatio = 0.78f;  // cap radius as a part of the skirt radius
    bool accentIndex = true; // amber index mark on the skirt edge
};

// A machined knob seen from above, lit from the top left; only the pointer, the knurling and the
// index turn with the angle, as on a real knob under a fixed light.
void drawKnob(juce::Graphics& g, juce::Point<float> centre, float radius, float angle, const KnobLook& look);

void drawTicks(juce::Graphics& g, juce::Point<float> centre, float innerRadius, float outerRadius,
               const std::vector<float>& angles, float thickness, juce::Colour colour);

// A round indicator lamp: a dark lens when off, a glowing one when lit.
void drawLamp(juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour litColour, bool lit);

void drawDisplayWindow(juce::Graphics& g, juce::Rectangle<float> area, float corner);
} // namespace hardware

/*
 * Paints legends and hardware parts onto a JUCE Graphics context, writes metal grain straight into
 * image pixels, and assembles strip images frame by frame. Angles are in radians once they leave
 * travelAngle or stepAngle, and onCircle turns them into the points where slots, ridges, pointers
 * and ticks go. Layers are painted back to front, so reordering calls changes what hides what. The
 * drawing helpers leave their last colour, gradient or font set on the context; strips::make
 * restores the context after each frame. The two typefaces are the only state kept between calls.
 */
#include "Painting.h"

#include <cmath>

using namespace juce;

namespace
{
#ifndef CORVANE_FONT_DIR
// A build may define this macro itself to take the fonts from another folder; the file names stay
// fixed in regularFace and boldFace.
#define CORVANE_FONT_DIR "/usr/share/fonts/truetype/freefont"
#endif

// There is no failure result for callers to check: an unreadable or empty font file ends the whole
// program with exit code 1, rather than letting artwork be drawn in a substitute face.
Typeface::Ptr loadTypeface(const char* fileName)
{
    MemoryBlock bytes;
    const auto file = File(CORVANE_FONT_DIR).getChildFile(fileName);
    if (!file.loadFileAsData(bytes) || bytes.getSize() == 0)
    {
        std::fprintf(stderr, "corvane-artwork: cannot read %s\n", file.getFullPathName().toRawUTF8());
        std::exit(1);
    }
    return Typeface::createSystemTypefaceFor(bytes.getData(), bytes.getSize());
}

const Typeface::Ptr& regularFace()
{
    // The static local reads the file on first use only, and the returned reference stays valid
    // because the object lives until the program exits.
    static const Typeface::Ptr face = loadTypeface("FreeSans.ttf");
    return face;
}

const Typeface::Ptr& boldFace()
{
    static const Typeface::Ptr face = loadTypeface("FreeSansBold.ttf");
    return face;
}

ColourGradient verticalGradient(Rectangle<float> area, Colour top, Colour bottom)
{
    // Both ends share the same x, so the colour changes only with height; the final false selects
    // a linear gradient instead of a radial one.
    return ColourGradient(top, area.getX(), area.getY(), bottom, area.getX(), area.getBottom(), false);
}
} // namespace

//==============================================================================
namespace legends
{
Font regular(float height)
{
    return Font(regularFace()).withHeight(height);
}

Font bold(float height)
{
    return Font(boldFace()).withHeight(height);
}

void drawCentred(Graphics& g, const String& text, Point<float> centre, const Font& font, Colour colour)
{
    // One font height of slack is added so that rounding in the measured width cannot cut the
    // text, as drawText gets no ellipsis. Text 100 wide at height 20 gets a box of 120 x 24.
    const auto width = font.getStringWidthFloat(text) + font.getHeight();
    const auto box = Rectangle<float>(width, font.getHeight() * 1.2f).withCentre(centre);
    drawInBox(g, text, box, font, colour, Justification::centred);
}

void drawInBox(Graphics& g, const String& text, Rectangle<float> box, const Font& font, Colour colour,
               Justification justification)
{
    g.setFont(font);
    // The shadow fades along with the text: a colour at half opacity gets a shadow of 0.55 * 0.5 =
    // 0.275. It is drawn first so that the text covers it.
    g.setColour(Colours::black.withAlpha(0.55f * colour.getFloatAlpha()));
    g.drawText(text, box.translated(0.0f, 1.5f), justification, false);
    g.setColour(colour);
    g.drawText(text, box, justification, false);
}
} // namespace legends

//==============================================================================
namespace geometry
{
float travelAngle(float proportion)
{
    // Maps 0 to -135 degrees, 0.5 to 0 and 1 to +135; 0.25 gives -135 + 0.25 * 270 = -67.5. The
    // proportion is not clamped, so values outside 0 to 1 run past the ends of the travel.
    const auto degrees = travelStartDegrees + proportion * (travelEndDegrees - travelStartDegrees);
    return degreesToRadians(degrees);
}

float stepAngle(int step, int steps, float spreadDegrees)
{
    // A single step would divide by zero, so it points straight up instead. With 5 steps over 240
    // degrees, step 1 has proportion 0.25 and lands at -120 + 60 = -60 degrees. The casts prevent
    // integer division.
    const auto proportion = steps > 1 ? (float)step / (float)(steps - 1) : 0.5f;
    return degreesToRadians(-spreadDegrees * 0.5f + proportion * spreadDegrees);
}

Point<float> onCircle(Point<float> centre, float radius, float angle)
{
    // Image y grows downwards, hence the minus: angle 0 lies directly above the centre and a
    // quarter turn lies to its right.
    return {centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle)};
}
} // namespace geometry

//==============================================================================
namespace strips
{
Image make(int frameWidth, int frameHeight, int frames, const std::function<void(Graphics&, int)>& drawFrame)
{
    Image strip(Image::ARGB, frameWidth, frameHeight * frames, true);
    Graphics g(strip);
    for (int frame = 0; frame < frames; ++frame)
    {
        // Undoes the clip and origin at the end of each pass; otherwise the offsets would add up
        // from frame to frame and the clips would intersect to nothing.
        Graphics::ScopedSaveState state(g);
        // The clip is given in strip coordinates, so it must come before setOrigin. Frame 2 of a
        // strip with 205-high frames owns rows 410 to 614, and anything drawFrame paints beyond
        // them is cut off instead of spilling into a neighbour.
        g.reduceClipRegion(0, frame * frameHeight, frameWidth, frameHeight);
        g.setOrigin(0, frame * frameHeight);
        drawFrame(g, frame);
    }
    return strip;
}

Image frameOf(const Image& strip, int frameHeight, int frame)
{
    // The result refers to the strip's own pixels rather than a copy, so drawing into it would
    // change the strip.
    return strip.getClippedImage({0, frame * frameHeight, strip.getWidth(), frameHeight});
}
} // namespace strips

//==============================================================================
namespace hardware
{
// Each pixel is the base colour plus one offset made of a long streak, a shade for the whole row
// and fine noise. Existing pixels are overwritten, not blended, and the area must lie inside the
// image. Random numbers are drawn row by row, so changing the width or the order of draws changes
// the grain.
void brushMetal(Image& image, Rectangle<int> area, Colour base, int seed, float grainDepth)
{
    constexpr int streakLength = 56;
    Random random(seed);
    Image::BitmapData pixels(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                             Image::BitmapData::readWrite);

    // The extra streakLength entries let the sliding window run past the right edge: at the last x
    // it reads index width - 1 + 56, the final element.
    std::vector<float> noise((size_t)(area.getWidth() + streakLength));
    // A sum of 56 independent values spreads about sqrt(56) times as wide as one value, so this
    // factor brings the streak back to the scale of a single sample.
    const auto streakNorm = 1.0f / std::sqrt((float)streakLength);

    for (int y = 0; y < area.getHeight(); ++y)
    {
        // Fresh noise for every row keeps neighbouring rows unrelated, so streaks run only
        // sideways.
        for (auto& n : noise)
            n = random.nextFloat() * 2.0f - 1.0f;

        const auto rowShade = (random.nextFloat() * 2.0f - 1.0f) * 0.45f;
        float running = 0.0f;
        for (int i = 0; i < streakLength; ++i)
            running += noise[(size_t)i];

        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto streak = running * streakNorm;
            // Slides the window one pixel by adding the entering value and dropping the leaving
            // one, which avoids summing 56 values per pixel. Neighbouring pixels share 55 of them,
            // and that overlap makes the streak.
            running += noise[(size_t)(x + streakLength)] - noise[(size_t)x];
            const auto fine = noise[(size_t)x] * 0.25f;
            const auto offset = grainDepth * (0.7f * streak + rowShade + fine);

            // The same offset goes to all three channels, so the grain alters brightness rather
            // than tint. Clamping comes before the cast, as a result such as 260 would otherwise
            // wrap to 4.
            const auto shade = [offset](uint8 c)
            { return (uint8)jlimit(0, 255, roundToInt((float)c + offset)); };
            pixels.setPixelColour(
                x, y, Colour(shade(base.getRed()), shade(base.getGreen()), shade(base.getBlue())));
        }
    }
}

void drawScrew(Graphics& g, Point<float> centre, float radius, float slotAngle)
{
    const auto head = Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre);
    g.setColour(Colours::black.withAlpha(0.6f));
    g.fillEllipse(head.expanded(1.5f).translated(0.0f, 1.0f));
    g.setGradientFill(ColourGradient(Colour(0xff8b8c8f), head.getX(), head.getY(), Colour(0xff2b2c2e),
                                     head.getRight(), head.getBottom(), false));
    g.fillEllipse(head);

    // The two ends lie half a turn apart, so the slot passes through the centre and stops at 78%
    // of the radius, inside the head.
    const auto slot =
        Line<float>(geometry::onCircle(centre, radius * 0.78f, slotAngle),
                    geometry::onCircle(centre, radius * 0.78f, slotAngle + MathConstants<float>::pi));
    g.setColour(Colour(0xff111112));
    g.drawLine(slot, radius * 0.32f);
    g.setColour(Colours::white.withAlpha(0.18f));
    g.drawLine(slot.getStart().x + 0.6f, slot.getStart().y + 0.9f, slot.getEnd().x + 0.6f,
               slot.getEnd().y + 0.9f, radius * 0.08f);
}

void drawRecess(Graphics& g, Rectangle<float> area, float corner, Colour fill)
{
    g.setColour(fill);
    g.fillRoundedRectangle(area, corner);

    // Inner shadow along the top edge, catch light along the bottom lip.
    g.setGradientFill(verticalGradient(area, Colours::black.withAlpha(0.55f), Colours::transparentBlack));
    // The jmin keeps the shadow band inside areas less than 10 units high.
    g.fillRoundedRectangle(area.withHeight(jmin(area.getHeight(), 10.0f)), corner);
    g.setGradientFill(
        verticalGradient(area, Colours::black.withAlpha(0.8f), Colours::white.withAlpha(0.16f)));
    g.drawRoundedRectangle(area.reduced(0.5f), corner, 1.4f);
}

// The edge runs light to dark, the reverse of drawRecess, which is what makes it look raised.
// Moved down 3 and grown by 2, the shadow shows 5 units below and 2 at each side, but none above.
// The face tint is nearly transparent, so the surface beneath still shows through.
void drawRaisedPlate(Graphics& g, Rectangle<float> area, float corner)
{
    g.setColour(Colours::black.withAlpha(0.45f));
    g.fillRoundedRectangle(area.translated(0.0f, 3.0f).expanded(2.0f), corner + 2.0f);
    g.setGradientFill(
        verticalGradient(area, Colours::white.withAlpha(0.045f), Colours::black.withAlpha(0.12f)));
    g.fillRoundedRectangle(area, corner);
    g.setGradientFill(
        verticalGradient(area, Colours::white.withAlpha(0.20f), Colours::black.withAlpha(0.55f)));
    g.drawRoundedRectangle(area.reduced(0.5f), corner, 1.2f);
}

void drawEngravedLine(Graphics& g, Line<float> line)
{
    g.setColour(Colours::black.withAlpha(0.6f));
    g.drawLine(line, 1.5f);
    g.setColour(Colours::white.withAlpha(0.09f));
    g.drawLine(line.getStartX(), line.getStartY() + 1.5f, line.getEndX(), line.getEndY() + 1.5f, 1.0f);
}

namespace
{
void drawKnobShadow(Graphics& g, Point<float> centre, float radius)
{
    const auto shadowCentre = centre.translated(0.0f, radius * 0.12f);
    ColourGradient shadow(Colours::black.withAlpha(0.7f), shadowCentre.x, shadowCentre.y,
                          Colours::transparentBlack, shadowCentre.x + radius * 1.2f, shadowCentre.y, true);
    // This stop keeps the shadow dense to 0.78 * 1.2 = 0.94 of the knob radius, leaving most of
    // the fade outside the skirt. The shadow reaches 0.12 + 1.2 = 1.32 radii below the centre, so
    // a frame needs that much room.
    shadow.addColour(0.78, Colours::black.withAlpha(0.55f));
    g.setGradientFill(shadow);
    g.fillEllipse(Rectangle<float>(radius * 2.4f, radius * 2.4f).withCentre(shadowCentre));
}

void drawKnurledSkirt(Graphics& g, Point<float> centre, float radius, float angle, int grips)
{
    const auto skirt = Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre);
    g.setGradientFill(verticalGradient(skirt, Colour(0xff3d3e42), Colour(0xff0d0e10)));
    g.fillEllipse(skirt);

    const auto pitch = MathConstants<float>::twoPi / (float)grips;
    const auto ridgeWidth = jmax(1.0f, radius * 0.045f);
    for (int i = 0; i < grips; ++i)
    {
        // Starting from the knob's angle makes the knurling turn with it. With 24 grips the pitch
        // is 15 degrees, and each dark groove sits 7.5 degrees after its ridge.
        const auto a = angle + (float)i * pitch;
        // Ridges facing the light (top) catch more of it than those turned away.
        const auto light = 0.5f + 0.5f * std::cos(a);
        // The light depends on where the ridge ends up, not on its index, so it stays put as the
        // knob turns: opacity is 0.21 at the top and 0.05 at the bottom.
        g.setColour(Colours::white.withAlpha(0.05f + 0.16f * light));
        g.drawLine(Line<float>(geometry::onCircle(centre, radius * 0.83f, a),
                               geometry::onCircle(centre, radius * 0.97f, a)),
                   ridgeWidth);
        const auto b = a + pitch * 0.5f;
        g.setColour(Colours::black.withAlpha(0.55f));
        g.drawLine(Line<float>(geometry::onCircle(centre, radius * 0.83f, b),
                               geometry::onCircle(centre, radius * 0.97f, b)),
                   ridgeWidth);
    }
    g.setColour(Colours::black.withAlpha(0.8f));
    g.drawEllipse(skirt.reduced(0.5f), 1.0f);
}

// Takes no angle, so the cap's shading is identical in every frame of a given size and look.
void drawMachinedCap(Graphics& g, Point<float> centre, float capRadius, const KnobLook& look)
{
    const auto cap = Rectangle<float>(capRadius * 2.0f, capRadius * 2.0f).withCentre(centre);
    g.setColour(Colours::black.withAlpha(0.75f));
    g.fillEllipse(cap.expanded(jmax(1.2f, capRadius * 0.05f)).translated(0.0f, capRadius * 0.03f));

    g.setGradientFill(ColourGradient(look.capTop, cap.getX(), cap.getY(), look.capBottom, cap.getRight(),
                                     cap.getBottom(), false));
    g.fillEllipse(cap);

    // Concentric turning marks: the same for every frame, as they do not change when turned.
    Random rings(7 + (int)capRadius);
    // Caps with a radius below about 31 use the 1.2 minimum, giving fewer rings instead of crowded
    // ones; a radius of 20 gets 11.
    const auto ringStep = jmax(1.2f, capRadius / 26.0f);
    for (float r = capRadius * 0.3f; r < capRadius - 1.0f; r += ringStep)
    {
        const auto bright = rings.nextBool();
        g.setColour((bright ? Colours::white : Colours::black).withAlpha(0.02f + 0.025f * rings.nextFloat()));
        g.drawEllipse(Rectangle<float>(r * 2.0f, r * 2.0f).withCentre(centre), ringStep * 0.6f);
    }

    const auto glintCentre = centre.translated(-capRadius * 0.35f, -capRadius * 0.45f);
    g.setGradientFill(ColourGradient(Colours::white.withAlpha(0.20f), glintCentre.x, glintCentre.y,
                                     Colours::transparentWhite, glintCentre.x + capRadius * 1.1f,
                                     glintCentre.y, true));
    g.fillEllipse(cap);

    g.setGradientFill(verticalGradient(cap, Colours::white.withAlpha(0.38f), Colours::black.withAlpha(0.4f)));
    g.drawEllipse(cap.reduced(0.6f), jmax(1.0f, capRadius * 0.03f));
}

void drawPointer(Graphics& g, Point<float> centre, float radius, float capRadius, float angle, bool accentTip)
{
    const auto inner = geometry::onCircle(centre, capRadius * 0.28f, angle);
    const auto outer = geometry::onCircle(centre, capRadius * 0.9f, angle);
    const auto thickness = jmax(2.0f, radius * 0.075f);

    Path pointer;
    pointer.startNewSubPath(inner);
    pointer.lineTo(outer);
    const PathStrokeType stroke(thickness, PathStrokeType::curved, PathStrokeType::rounded);

    g.setColour(Colours::black.withAlpha(0.5f));
    // The shadow is moved down after the path is built, so it falls the same way at every pointer
    // angle.
    g.strokePath(pointer, stroke, AffineTransform::translation(0.0f, thickness * 0.4f));
    g.setColour(Colour(0xfff6f3ec));
    g.strokePath(pointer, stroke);

    if (accentTip)
    {
        // Sits within the knurled band, which runs from 0.83 to 0.97 of the radius; at radius 100
        // the dot covers 85 to 96.
        const auto tip = geometry::onCircle(centre, radius * 0.905f, angle);
        const auto dot = jmax(1.6f, radius * 0.055f);
        g.setColour(palette::accent);
        g.fillEllipse(Rectangle<float>(dot * 2.0f, dot * 2.0f).withCentre(tip));
    }
}
} // namespace

void drawKnob(Graphics& g, Point<float> centre, float radius, float angle, const KnobLook& look)
{
    // A ratio above 0.83 would start to cover the inner ends of the skirt's ridges.
    const auto capRadius = radius * look.capRatio;
    drawKnobShadow(g, centre, radius);
    drawKnurledSkirt(g, centre, radius, angle, look.grips);
    drawMachinedCap(g, centre, capRadius, look);
    drawPointer(g, centre, radius, capRadius, angle, look.accentIndex);
}

void drawTicks(Graphics& g, Point<float> centre, float innerRadius, float outerRadius,
               const std::vector<float>& angles, float thickness, Colour colour)
{
    for (auto angle : angles)
    {
        const Line<float> tick(geometry::onCircle(centre, innerRadius, angle),
                               geometry::onCircle(centre, outerRadius, angle));
        g.setColour(Colours::black.withAlpha(0.5f));
        g.drawLine(tick.getStartX(), tick.getStartY() + 1.2f, tick.getEndX(), tick.getEndY() + 1.2f,
                   thickness);
        g.setColour(colour);
        g.drawLine(tick, thickness);
    }
}

void drawLamp(Graphics& g, Point<float> centre, float radius, Colour litColour, bool lit)
{
    const auto lens = Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre);
    g.setColour(Colour(0xff0a0a0b));
    g.fillEllipse(lens.expanded(radius * 0.22f));
    g.setGradientFill(verticalGradient(lens.expanded(radius * 0.22f), Colours::black.withAlpha(0.6f),
                                       Colours::white.withAlpha(0.22f)));
    g.drawEllipse(lens.expanded(radius * 0.18f), jmax(1.0f, radius * 0.08f));

    if (lit)
    {
        // The gradient ends at 2.1 radii, exactly the edge of the ellipse filled below, so the
        // glow fades out without a visible rim. It is painted before the lens, and callers must
        // leave space for it.
        ColourGradient halo(litColour.withAlpha(0.55f), centre.x, centre.y, litColour.withAlpha(0.0f),
                            centre.x + radius * 2.1f, centre.y, true);
        g.setGradientFill(halo);
        g.fillEllipse(lens.expanded(radius * 1.1f));
        ColourGradient core(Colours::white, centre.x - radius * 0.2f, centre.y - radius * 0.25f, litColour,
                            centre.x + radius * 0.9f, centre.y, true);
        core.addColour(0.35, litColour.brighter(0.6f));
        g.setGradientFill(core);
    }
    else
    {
        ColourGradient dark(litColour.darker(2.2f), centre.x, centre.y - radius * 0.3f,
                            litColour.darker(5.0f), centre.x + radius, centre.y, true);
        g.setGradientFill(dark);
    }
    // Fills with whichever gradient the branch above set last, so each branch has to end by
    // setting the lens gradient; in the lit case the halo would otherwise be reused here.
    g.fillEllipse(lens);

    // The lens glint stays in both states; it is what makes an unlit lamp read as glass.
    const auto glint = Rectangle<float>(radius * 0.9f, radius * 0.55f)
                           .withCentre(centre.translated(-radius * 0.15f, -radius * 0.45f));
    g.setGradientFill(
        verticalGradient(glint, Colours::white.withAlpha(lit ? 0.55f : 0.28f), Colours::transparentWhite));
    g.fillEllipse(glint);
}

void drawDisplayWindow(Graphics& g, Rectangle<float> area, float corner)
{
    drawRecess(g, area, corner, palette::displayGlass);
    // The height is 45% of the full area, measured from the inset top: a window 56 high gets a
    // reflection 25.2 high starting 3 units down. Text drawn after this call lies over the
    // reflection.
    const auto reflection = area.reduced(3.0f).withHeight(area.getHeight() * 0.45f);
    g.setGradientFill(
        verticalGradient(reflection, Colours::white.withAlpha(0.06f), Colours::transparentWhite));
    g.fillRoundedRectangle(reflection, corner * 0.7f);
}
} // namespace hardware

/*
 * Paints the button artwork: two-frame latching buttons, square icon caps, dialog buttons and the
 * preset drop-down. The helpers in the unnamed namespace draw the shared cap and glyph styles, and
 * the functions in pieces add a word or an outline and return a new image. Depth comes from paint
 * order, with the shadow first, then the face, the rim and finally the legend. No state is kept
 * between calls, but each image must come out at the size its catalogue entry gives, or
 * writeAllImages rejects it.
 */
#include "Painting.h"
#include "Pieces.h"

using namespace juce;

namespace
{
// Both end points share the left x, so the colour changes with y alone; the final false asks for a
// linear gradient rather than a radial one.
ColourGradient verticalGradient(Rectangle<float> area, Colour top, Colour bottom)
{
    return ColourGradient(top, area.getX(), area.getY(), bottom, area.getX(), area.getBottom(), false);
}

// A rectangular push cap standing proud of the panel; pressed, it sits lower and darker.
void drawPushCap(Graphics& g, Rectangle<float> area, float corner, bool pressed)
{
    g.setColour(Colours::black.withAlpha(pressed ? 0.5f : 0.7f));
    // The face is painted over this, so only what sticks out below it shows: 2.5 pixels at rest,
    // while a pressed cap and its shadow both move down by 1 and coincide.
    g.fillRoundedRectangle(area.translated(0.0f, pressed ? 1.0f : 2.5f), corner);
    const auto face = pressed ? area.translated(0.0f, 1.0f) : area;
    g.setGradientFill(verticalGradient(face, Colour(pressed ? 0xff2c2d30 : 0xff46484c),
                                       Colour(pressed ? 0xff161719 : 0xff1f2023)));
    g.fillRoundedRectangle(face, corner);
    g.setGradientFill(verticalGradient(face, Colours::white.withAlpha(pressed ? 0.12f : 0.3f),
                                       Colours::black.withAlpha(0.6f)));
    // A stroke straddles its path, so insetting by 0.6, half of the 1.2 thickness, keeps the rim's
    // outer edge on the edge of the face.
    g.drawRoundedRectangle(face.reduced(0.6f), corner, 1.2f);
}

// The latching buttons: a light bar across the top of the cap glows amber while the function is on.
void drawLatchingButton(Graphics& g, const String& word, bool on)
{
    const auto cap = Rectangle<float>(2.0f, 2.0f, 125.0f, 44.0f);
    drawPushCap(g, cap, 6.0f, on);
    // Repeats the 1-pixel drop that drawPushCap gives a pressed cap, so that bar and word travel
    // with the face. The two offsets must stay equal.
    const auto face = on ? cap.translated(0.0f, 1.0f) : cap;

    const auto bar = Rectangle<float>(face.getX() + 18.0f, face.getY() + 6.0f, face.getWidth() - 36.0f, 4.0f);
    if (on)
    {
        // The lit bar bleeds a soft halo onto the cap around it.
        for (int ring = 5; ring >= 1; --ring)
        {
            g.setColour(palette::accent.withAlpha(0.07f));
            g.fillRoundedRectangle(bar.expanded((float)ring * 1.6f, (float)ring * 1.1f), 2.0f + (float)ring);
        }
        g.setColour(palette::accent.brighter(0.3f));
    }
    else
    {
        g.setColour(Colour(0xff0d0d0e));
    }
    g.fillRoundedRectangle(bar, 2.0f);

    const auto textArea = face.withTrimmedTop(12.0f).reduced(5.0f, 2.0f).toNearestInt();
    // MODULATION, with 10 letters, gets the 20-point size and BYPASS, with 6, gets 23. The 0.7
    // below lets a word that is still too wide be squeezed to 70% of its width on its single line.
    g.setFont(legends::bold(word.length() > 8 ? 20.0f : 23.0f));
    g.setColour(Colours::black.withAlpha(0.6f));
    g.drawFittedText(word, textArea.translated(0, 1), Justification::centred, 1, 0.7f);
    g.setColour(on ? palette::legend : palette::legendDim);
    g.drawFittedText(word, textArea, Justification::centred, 1, 0.7f);
}

Image latchingButton(const String& word)
{
    // Frame 0 is the button off and frame 1 the button on, the order the contact sheet relies on
    // when it picks proportions 0 and 1.
    return strips::make(129, 50, 2, [&](Graphics& g, int frame) { drawLatchingButton(g, word, frame == 1); });
}

// The small square caps of the preset bar share one body; each carries its own glyph.
Image iconCap(const std::function<void(Graphics&, Rectangle<float>)>& drawGlyph)
{
    Image image(Image::ARGB, 40, 40, true);
    Graphics g(image);
    // The cap ends at y 37, which leaves room in the 40-pixel image for the 2.5-pixel shadow below
    // it.
    const auto cap = Rectangle<float>(1.0f, 1.0f, 38.0f, 36.0f);
    drawPushCap(g, cap, 5.0f, false);
    // Glyphs receive a 20 x 18 area centred on (20, 19) and place themselves relative to it, so
    // they follow if the cap changes.
    drawGlyph(g, cap.reduced(9.0f));
    return image;
}

// Fills the glyph twice, first in black one pixel lower and then in the legend colour. Both fills
// use the path's own winding rule, so holes in a glyph let the cap show through.
void fillGlyph(Graphics& g, const Path& glyph)
{
    g.setColour(Colours::black.withAlpha(0.6f));
    g.fillPath(glyph, AffineTransform::translation(0.0f, 1.0f));
    g.setColour(palette::legend);
    g.fillPath(glyph);
}
} // namespace

namespace pieces
{
Image bypassButton()
{
    return latchingButton("BYPASS");
}

Image modulationButton()
{
    return latchingButton("MODULATION");
}

// The destructive flag counts only together with confirming: a button that does not confirm is
// grey whatever the flag says. The shadow offset of 3 takes the cap's bottom from 62 to 65, inside
// the 68-pixel image.
Image dialogButton(const String& word, bool confirming, bool destructive)
{
    Image image(Image::ARGB, 227, 68, true);
    Graphics g(image);
    const auto cap = Rectangle<float>(3.0f, 3.0f, 221.0f, 59.0f);

    g.setColour(Colours::black.withAlpha(0.7f));
    g.fillRoundedRectangle(cap.translated(0.0f, 3.0f), 9.0f);
    if (confirming)
    {
        const auto top = destructive ? Colour(0xffd9553c) : palette::accent;
        const auto bottom = destructive ? Colour(0xff8c2516) : palette::accentDeep;
        g.setGradientFill(verticalGradient(cap, top, bottom));
    }
    else
    {
        g.setGradientFill(verticalGradient(cap, Colour(0xff4a4c50), Colour(0xff222326)));
    }
    g.fillRoundedRectangle(cap, 9.0f);
    g.setGradientFill(verticalGradient(cap, Colours::white.withAlpha(0.4f), Colours::black.withAlpha(0.5f)));
    g.drawRoundedRectangle(cap.reduced(0.7f), 9.0f, 1.4f);

    auto font = legends::bold(31.0f);
    font.setExtraKerningFactor(0.08f);
    // The accent face takes dark ink with a light edge below it; the red and grey faces take light
    // ink with a dark edge.
    const auto ink = confirming && !destructive ? Colour(0xff1b1208) : palette::legend;
    const auto shadow =
        confirming && !destructive ? Colours::white.withAlpha(0.25f) : Colours::black.withAlpha(0.6f);
    g.setFont(font);
    g.setColour(shadow);
    g.drawText(word, cap.translated(0.0f, 1.5f), Justification::centred, false);
    g.setColour(ink);
    g.drawText(word, cap, Justification::centred, false);
    return image;
}

Image presetDropdown()
{
    Image image(Image::ARGB, 730, 64, true);
    Graphics g(image);
    const auto body = Rectangle<float>(1.0f, 1.0f, 728.0f, 62.0f);
    hardware::drawDisplayWindow(g, body, 8.0f);

    // The drop-down arrow sits in the right-hand 46 pixels, which the selector keeps free of text.
    const auto arrowArea = body.withLeft(body.getRight() - 46.0f);
    hardware::drawEngravedLine(
        g, Line<float>(arrowArea.getX(), body.getY() + 12.0f, arrowArea.getX(), body.getBottom() - 12.0f));
    const auto c = arrowArea.getCentre().translated(-1.0f, 1.0f);
    Path arrow;
    arrow.addTriangle(c.x - 9.0f, c.y - 5.0f, c.x + 9.0f, c.y - 5.0f, c.x, c.y + 6.0f);
    g.setColour(palette::accent);
    g.fillPath(arrow);
    return image;
}

Image presetArrow(bool pointsRight)
{
    return iconCap(
        [pointsRight](Graphics& g, Rectangle<float> area)
        {
            const auto c = area.getCentre();
            // Mirrors the chevron about the centre: the tip lies at x 24.5 when it points right
            // and at 15.5 when it points left, for a centre at 20.
            const auto dx = pointsRight ? 1.0f : -1.0f;
            Path chevron;
            chevron.startNewSubPath(c.x - dx * 4.0f, c.y - 8.0f);
            chevron.lineTo(c.x + dx * 4.5f, c.y);
            chevron.lineTo(c.x - dx * 4.0f, c.y + 8.0f);
            Path stroked;
            // fillGlyph fills outlines, and filling the open chevron itself would give a solid
            // triangle. Turning the stroke into an outline first keeps it a 3.4-pixel line.
            PathStrokeType(3.4f, PathStrokeType::mitered, PathStrokeType::rounded)
                .createStrokedPath(stroked, chevron);
            fillGlyph(g, stroked);
        });
}

Image saveIcon()
{
    return iconCap(
        [](Graphics& g, Rectangle<float> area)
        {
            // A floppy disk: body with a clipped corner, shutter on top and label below.
            const auto disk = area.reduced(0.5f);
            Path body;
            body.startNewSubPath(disk.getX(), disk.getY());
            body.lineTo(disk.getRight() - 4.5f, disk.getY());
            body.lineTo(disk.getRight(), disk.getY() + 4.5f);
            body.lineTo(disk.getRight(), disk.getBottom());
            body.lineTo(disk.getX(), disk.getBottom());
            body.closeSubPath();
            // With the even-odd rule, an area covered twice is left empty. Shutter and label lie
            // inside the body without touching each other, so both become holes; under the
            // non-zero rule they could fill in.
            body.setUsingNonZeroWinding(false);
            body.addRectangle(disk.getX() + 4.0f, disk.getY() + 2.0f, disk.getWidth() - 10.0f, 5.5f);
            body.addRoundedRectangle(disk.getX() + 3.0f, disk.getCentreY() + 1.0f, disk.getWidth() - 6.0f,
                                     disk.getBottom() - disk.getCentreY() - 3.5f, 1.0f);
            fillGlyph(g, body);
        });
}

Image deleteIcon()
{
    return iconCap(
        [](Graphics& g, Rectangle<float> area)
        {
            // A waste bin: lid with handle, tapered body with ribs cut out.
            const auto c = area.getCentreX();
            Path bin;
            bin.addRoundedRectangle(area.getX() - 1.0f, area.getY() + 2.0f, area.getWidth() + 2.0f, 3.0f,
                                    1.0f);
            bin.addRectangle(c - 3.5f, area.getY(), 7.0f, 2.5f);
            Path body;
            body.startNewSubPath(area.getX() + 1.5f, area.getY() + 6.5f);
            body.lineTo(area.getRight() - 1.5f, area.getY() + 6.5f);
            body.lineTo(area.getRight() - 3.0f, area.getBottom());
            body.lineTo(area.getX() + 3.0f, area.getBottom());
            body.closeSubPath();
            // The three ribs are 1.5 wide and start 3.75 apart, which places them symmetrically
            // about c.
            for (auto x : {c - 4.5f, c - 0.75f, c + 3.0f})
                body.addRectangle(x, area.getY() + 9.5f, 1.5f, area.getHeight() - 12.5f);
            body.setUsingNonZeroWinding(false);
            bin.addPath(body);
            // The winding rule belongs to a Path and is not taken over by addPath, so bin needs
            // its own setting for the ribs to stay cut out.
            bin.setUsingNonZeroWinding(false);
            fillGlyph(g, bin);
        });
}
} // namespace pieces

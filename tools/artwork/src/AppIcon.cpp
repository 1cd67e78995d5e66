/*
 * Draws a square icon at the requested pixel size and saves it as PNG. The layout is in fractions
 * of that size, so it scales, while small icons get fewer grips and, below 32 pixels, no letter.
 */
#include "AppIcon.h"

#include "Painting.h"

using namespace juce;

Image drawAppIcon(int size)
{
    const float s = (float)size;
    // The margin is 4% on each side: at 256 pixels it is 10.24, which leaves a square 235.52 wide.
    const auto square = Rectangle<float>(s, s).reduced(s * 0.04f);
    const float corner = s * 0.18f;

    // The metal is brushed over the whole image, then cut to the rounded square.
    Image metal(Image::RGB, size, size, true);
    hardware::brushMetal(metal, metal.getBounds(), palette::panel, 7, 0.6f);

    Image icon(Image::ARGB, size, size, true);
    Graphics g(icon);
    Path outline;
    outline.addRoundedRectangle(square, corner);
    {
        Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(outline);
        g.drawImageAt(metal, 0, 0);
    }
    g.setColour(palette::panelDark);
    // The floor of one pixel takes over below 50 pixels, where 2% would be thinner.
    g.strokePath(outline, PathStrokeType(jmax(1.0f, s * 0.02f)));

    hardware::KnobLook look;
    look.grips = size >= 64 ? 32 : 16;
    hardware::drawKnob(g, {s * 0.5f, s * 0.56f}, s * 0.3f, geometry::travelAngle(0.7f), look);
    if (size >= 32)
        legends::drawCentred(g, "C", {s * 0.5f, s * 0.16f}, legends::bold(s * 0.16f), palette::accent);
    return icon;
}

bool writeAppIcon(int size, const File& file, String& error)
{
    if (size < 16 || size > 1024)
    {
        error = "icon size must lie between 16 and 1024 pixels";
        return false;
    }
    if (!file.getParentDirectory().createDirectory())
    {
        error = "cannot create " + file.getParentDirectory().getFullPathName();
        return false;
    }
    // FileOutputStream opens an existing file at its end, so without this deletion the new PNG
    // would be appended to the old one.
    file.deleteFile();
    FileOutputStream stream(file);
    PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream(drawAppIcon(size), stream))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}

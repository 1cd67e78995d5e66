/*
 * Paints the still layer of the editor window: brushed metal, raised plates, and the titles,
 * scales and legends that surround the controls. background() sets the order, and the helpers
 * before it each paint one region into the same Graphics, so later painting covers earlier.
 * Control positions come from CanvasLayout and the stepped knobs' geometry from selectors, while
 * the plates, header band, nameplate and maker's mark sit at fixed canvas coordinates. Scale marks
 * are given as proportions of a knob's travel, or as step numbers, and turned into angles by
 * geometry.
 */
#include "Painting.h"
#include "Pieces.h"
#include "Selectors.h"

#include <cmath>

#include "CanvasLayout.h"

using namespace juce;

namespace
{
// Panel furniture: where the raised plates and the header band sit.
const Rectangle<float> headerBand{66.0f, 64.0f, 1694.0f, 98.0f};
// The outer plates line up with the header band at x 66 and 1760, with gaps of 14 pixels between
// plates (596 to 610 and 1216 to 1230). The centre plate's middle, x 913, is also the nameplate's.
const Rectangle<float> timePlate{66.0f, 345.0f, 530.0f, 400.0f};
const Rectangle<float> centrePlate{610.0f, 290.0f, 606.0f, 532.0f};
const Rectangle<float> platePlate{1230.0f, 345.0f, 530.0f, 400.0f};

constexpr float titleSize = 30.0f;
constexpr float smallTitleSize = 26.0f;
// The smallest legend, for scales and captions: the window's own smallest text (the preset bar's
// message) is as tall, so both are 8 screen pixels high from the same smallest window width.
constexpr float scaleSize = 22.0f;
// Small knobs carry a label at the top of their travel, so their titles sit above it.
constexpr float smallTitleOffset = 86.0f;

// Converts to float first, because an integer centre drops the half pixel of an odd size: a
// 75-pixel square at x 674 is centred on 711.5, not 711.
Point<float> centreOf(const Rectangle<int>& r)
{
    return r.toFloat().getCentre();
}

// Positions of a value on a knob's travel, for a parameter whose range is skewed.
float skewedProportion(float value, float minimum, float maximum, float skew)
{
    // The same curve as a JUCE range with a skew factor, so a mark meets the knob's pointer only
    // if minimum, maximum and skew equal the parameter's own. A value below the minimum would give
    // NaN.
    return std::pow((value - minimum) / (maximum - minimum), skew);
}

// Both ends of the travel get a mark. Needs at least 2 marks, since 1 would divide zero by zero;
// 21 marks stand 0.05 of the travel apart.
std::vector<float> evenTravel(int marks)
{
    std::vector<float> angles;
    for (int i = 0; i < marks; ++i)
        angles.push_back(geometry::travelAngle((float)i / (float)(marks - 1)));
    return angles;
}

void drawTitle(Graphics& g, const String& text, Point<float> centre, float size)
{
    auto font = legends::bold(size);
    font.setExtraKerningFactor(size > smallTitleSize ? 0.06f : 0.03f);
    legends::drawCentred(g, text, centre, font, palette::legend);
}

void drawScaleLabel(Graphics& g, const String& text, Point<float> centre, float size = scaleSize)
{
    legends::drawCentred(g, text, centre, legends::bold(size), palette::legendDim);
}

struct ScaleLabel
{
    float proportion;
    // May be empty, which leaves a long tick without a legend.
    String text;
};

// Ticks around a knob and labels at chosen points of its travel; the first and last ticks are
// long, as are the labelled ones.
void drawKnobScale(Graphics& g, Point<float> centre, float tickRadius, float tickLength, int ticks,
                   float labelRadius, const std::vector<ScaleLabel>& labels, float labelSize = scaleSize)
{
    hardware::drawTicks(g, centre, tickRadius, tickRadius + tickLength, evenTravel(ticks), 1.6f,
                        palette::scale);
    // Long ticks come from the labels, so callers get long ends by labelling 0 and 1. They go over
    // the short ones from the same radius: for MIX, short ticks run from 71 to 78 and long ones to
    // about 81.
    std::vector<float> majors;
    for (const auto& label : labels)
        majors.push_back(geometry::travelAngle(label.proportion));
    hardware::drawTicks(g, centre, tickRadius, tickRadius + tickLength * 1.45f, majors, 2.2f,
                        palette::legendDim);
    for (const auto& label : labels)
        drawScaleLabel(g, label.text,
                       geometry::onCircle(centre, labelRadius, geometry::travelAngle(label.proportion)),
                       labelSize);
}

void drawChassis(Graphics& g)
{
    const auto bounds = Rectangle<float>(0.0f, 0.0f, (float)CanvasLayout::width, (float)CanvasLayout::height);
    // A radial gradient centred 80 pixels above the middle, its radius reaching to the top left
    // corner. On an 1826 by 1018 canvas that is about 1009 pixels, so the metal stays unshaded out
    // to about 555 and then darkens towards 42 per cent black.
    ColourGradient vignette(Colours::transparentBlack, bounds.getCentreX(), bounds.getCentreY() - 80.0f,
                            Colours::black.withAlpha(0.42f), 0.0f, 0.0f, true);
    vignette.addColour(0.55, Colours::transparentBlack);
    g.setGradientFill(vignette);
    g.fillRect(bounds);

    // Rolled front edge of the chassis.
    g.setColour(Colours::black.withAlpha(0.7f));
    g.drawRect(bounds, 3.0f);
    g.setColour(Colours::white.withAlpha(0.08f));
    g.drawRect(bounds.reduced(3.0f), 1.0f);

    for (auto corner : {Point<float>(30.0f, 30.0f), Point<float>(1796.0f, 30.0f), Point<float>(30.0f, 988.0f),
                        Point<float>(1796.0f, 988.0f)})
        hardware::drawScrew(g, corner, 10.0f, 0.6f + corner.x * 0.001f + corner.y * 0.002f);
}

void drawPlate(Graphics& g, Rectangle<float> area)
{
    hardware::drawRaisedPlate(g, area, 10.0f);
    const auto inset = area.reduced(16.0f);
    // The last value depends on x alone, so the two screws on one side share it: 0.82 and 5.8 for
    // the time plate.
    for (auto corner :
         {inset.getTopLeft(), inset.getTopRight(), inset.getBottomLeft(), inset.getBottomRight()})
        hardware::drawScrew(g, corner, 5.5f, corner.x * 0.01f);
}

void drawHeader(Graphics& g)
{
    hardware::drawRecess(g, headerBand, 10.0f, palette::panelDark.withAlpha(0.85f));

    // The two latching buttons sit on a shared bezel.
    const auto buttons =
        CanvasLayout::bypassButton.getUnion(CanvasLayout::modulateButton).toFloat().reduced(4.0f, 0.0f);
    hardware::drawRecess(g, buttons.expanded(4.0f, 0.0f), 8.0f, palette::recess);

    auto presetFont = legends::bold(smallTitleSize);
    presetFont.setExtraKerningFactor(0.06f);
    legends::drawInBox(g, "PRESET", {412.0f, 92.0f, 122.0f, 40.0f}, presetFont, palette::legend,
                       Justification::centredRight);

    const auto arrows = CanvasLayout::previousPresetButton.getUnion(CanvasLayout::nextPresetButton).toFloat();
    hardware::drawRecess(g, arrows.expanded(5.0f, 4.0f), 8.0f, palette::recess);

    // The two icons stand close together, so their legends go outside them; the delete legend
    // ends inside the band's rounded border.
    const auto save = CanvasLayout::saveIconButton.toFloat();
    const auto remove = CanvasLayout::deleteIconButton.toFloat();
    const auto iconLegend = legends::bold(scaleSize);
    // The order matters: withRightX moves the box to end 8 pixels before the icon, then withLeft
    // stretches it back to the arrows and keeps that right edge. Swapped, the move would shift the
    // left edge as well.
    legends::drawInBox(g, "SAVE", save.withRightX(save.getX() - 8.0f).withLeft(arrows.getRight() + 8.0f),
                       iconLegend, palette::legendDim, Justification::centredRight);
    legends::drawInBox(g, "DELETE",
                       remove.withX(remove.getRight() + 8.0f).withRight(headerBand.getRight() - 14.0f),
                       iconLegend, palette::legendDim, Justification::centredLeft);
    legends::drawCentred(g, "BROWSE",
                         {arrows.getCentreX(), (float)CanvasLayout::nextPresetButton.getBottom() + 17.0f},
                         iconLegend, palette::legendDim);
}

void drawNameplate(Graphics& g)
{
    const auto centre = Point<float>(913.0f, 222.0f);
    auto name = legends::bold(64.0f);
    name.setExtraKerningFactor(0.02f);
    legends::drawCentred(g, "Corvane", centre, name, palette::legend);

    auto kind = legends::regular(22.0f);
    kind.setExtraKerningFactor(0.35f);
    legends::drawCentred(g, "STEREO PLATE REVERB", centre.translated(0.0f, 46.0f), kind, palette::legendDim);

    // Measured after the letter spacing is set, so the lines start 40 pixels clear of the name as
    // drawn. The string must stay the same as the one drawn above.
    const auto half = name.getStringWidthFloat("Corvane") * 0.5f + 40.0f;
    for (auto side : {-1.0f, 1.0f})
    {
        const auto inner = centre.x + side * half;
        const auto outer = centre.x + side * 640.0f;
        // On the left side outer is smaller than inner, so jmin and jmax keep the line running
        // left to right.
        hardware::drawEngravedLine(
            g, {jmin(inner, outer), centre.y + 4.0f, jmax(inner, outer), centre.y + 4.0f});
        g.setColour(palette::accent);
        g.fillEllipse(Rectangle<float>(7.0f, 7.0f).withCentre({inner - side * 14.0f, centre.y + 4.5f}));
    }
}

// The selectors geometry is relative to the knob frame's top left corner, and origin shifts it
// onto the canvas. The length of positions decides how the lamps divide the spread, so it must
// match the knob's steps. labelPositions also picks the caption under the read-out, SECONDS or
// PLATE TYPE, so another selector would need a caption of its own.
void drawSelectorPanel(Graphics& g, const Rectangle<int>& frame, const String& title,
                       const StringArray& positions, bool labelPositions)
{
    const auto origin = frame.getPosition().toFloat();
    const auto centre = selectors::knobCentre + origin;
    const auto steps = positions.size();

    drawTitle(g, title, {centre.x, centre.y - 132.0f}, titleSize);
    for (int step = 0; step < steps; ++step)
    {
        const auto angle = geometry::stepAngle(step, steps, selectors::spreadDegrees);
        hardware::drawLamp(g, geometry::onCircle(centre, selectors::lampRadius, angle), 3.6f, palette::accent,
                           false);
        if (labelPositions)
            drawScaleLabel(g, positions[step],
                           geometry::onCircle(centre, selectors::lampRadius + 26.0f, angle), 24.0f);
    }

    // A bezel around the read-out so it reads as a window cut into the plate.
    const auto window = selectors::readoutWindow + origin;
    hardware::drawRecess(g, window.expanded(5.0f), 9.0f, palette::recess);
    auto caption = legends::bold(scaleSize);
    caption.setExtraKerningFactor(0.2f);
    legends::drawCentred(g, labelPositions ? "SECONDS" : "PLATE TYPE",
                         {window.getCentreX(), window.getBottom() + 26.0f}, caption, palette::legendDim);
}

void drawCentreControls(Graphics& g)
{
    const auto mix = centreOf(CanvasLayout::mixSlider);
    drawTitle(g, "MIX", {mix.x, mix.y - 136.0f}, 34.0f);
    drawKnobScale(g, mix, 71.0f, 7.0f, 21, 101.0f, {{0.0f, "0"}, {0.5f, "50"}, {1.0f, "100"}}, 24.0f);
    drawScaleLabel(g, "DRY", mix.translated(-98.0f, 98.0f), 24.0f);
    drawScaleLabel(g, "WET", mix.translated(98.0f, 98.0f), 24.0f);

    const auto preDelay = centreOf(CanvasLayout::preDelaySlider);
    drawTitle(g, "PRE-DELAY", {preDelay.x, preDelay.y - smallTitleOffset}, smallTitleSize);
    // 10 of 500 ms is 0.02 of the range, and 0.02 to the power 0.2 is about 0.457, so this label
    // stands just before mid-travel, between two even ticks.
    drawKnobScale(g, preDelay, 31.0f, 5.0f, 11, 56.0f,
                  {{0.0f, "0"}, {skewedProportion(10.0f, 0.0f, 500.0f, 0.2f), "10"}, {1.0f, "500"}});
    drawScaleLabel(g, "ms", preDelay.translated(0.0f, 52.0f));

    const auto width = centreOf(CanvasLayout::widthSlider);
    drawTitle(g, "WIDTH", {width.x, width.y - smallTitleOffset}, smallTitleSize);
    drawKnobScale(g, width, 31.0f, 5.0f, 11, 56.0f, {{0.0f, "0"}, {0.5f, "100"}, {1.0f, "200"}});
    drawScaleLabel(g, "%", width.translated(0.0f, 52.0f));

    // With this skew 1 kHz lands at mid-travel: 980 / 19980 is about 0.049, and that to the power
    // 0.229905 is about 0.5. Both filters use the curve and differ in which end reads OFF.
    constexpr float filterSkew = 0.229905f;
    const auto oneK = skewedProportion(1000.0f, 20.0f, 20000.0f, filterSkew);
    const auto highpass = centreOf(CanvasLayout::highpassSlider);
    drawTitle(g, "HIGH-PASS", {highpass.x, highpass.y - smallTitleOffset}, smallTitleSize);
    drawKnobScale(g, highpass, 31.0f, 5.0f, 11, 56.0f, {{0.0f, "OFF"}, {oneK, "1k"}, {1.0f, "20k"}});
    drawScaleLabel(g, "Hz", highpass.translated(0.0f, 52.0f));

    const auto lowpass = centreOf(CanvasLayout::lowpassSlider);
    drawTitle(g, "LOW-PASS", {lowpass.x, lowpass.y - smallTitleOffset}, smallTitleSize);
    drawKnobScale(g, lowpass, 31.0f, 5.0f, 11, 56.0f, {{0.0f, "20"}, {oneK, "1k"}, {1.0f, "OFF"}});
    drawScaleLabel(g, "Hz", lowpass.translated(0.0f, 52.0f));

    const auto drive = centreOf(CanvasLayout::driveSlider);
    // Takes its height from the high-pass knob, so the titles stay level although this knob's
    // scale is larger.
    drawTitle(g, "DRIVE", {drive.x, highpass.y - smallTitleOffset}, smallTitleSize);
    drawKnobScale(g, drive, 47.0f, 6.0f, 11, 70.0f, {{0.0f, "0"}, {0.5f, ""}, {1.0f, "100"}});
}

void drawMeterScale(Graphics& g, const Rectangle<int>& meter)
{
    const auto area = meter.toFloat();
    hardware::drawRecess(g, area.expanded(8.0f, 5.0f).withTrimmedBottom(-2.0f), 6.0f, palette::recess);

    const auto font = legends::bold(scaleSize);
    for (auto db : {-20, -15, -10, -6, -3, 0})
    {
        // The left edge stands for -20 dB. With a meterRangeDb of 20, -10 would fall halfway and 0
        // on the right edge; changing the floor means changing both the list and this offset.
        const auto x = area.getX() + area.getWidth() * (float)(db + 20) / pieces::meterRangeDb;
        g.setColour(palette::scale);
        g.fillRect(Rectangle<float>(1.6f, 5.0f).withCentre({x, area.getBottom() + 11.0f}));

        // The floor of the scale keeps only its tick: a label there would run into the gain
        // control's legend beside the meter. The top label stands inside the scale's end.
        if (db == -20)
            continue;
        const auto label = Rectangle<float>(44.0f, 22.0f).withCentre({x, area.getBottom() + 26.0f});
        const auto placed = db == 0 ? label.withRightX(area.getRight() + 3.0f) : label;
        // The comparison is strict: -3 and 0 take the accent colour, -6 stays dim.
        legends::drawInBox(g, String(db), placed, font, db > -6 ? palette::accent : palette::legendDim,
                           db == 0 ? Justification::centredRight : Justification::centred);
    }
}

void drawClipLegend(Graphics& g, const Rectangle<int>& clip)
{
    hardware::drawRecess(g, clip.toFloat().expanded(4.0f), 17.0f, palette::recess);
    legends::drawCentred(g, "CLIP", {clip.toFloat().getCentreX(), (float)clip.getBottom() + 19.0f},
                         legends::bold(scaleSize), palette::legendDim);
}

void drawGainControl(Graphics& g, const Rectangle<int>& knob, const String& title)
{
    const auto centre = centreOf(knob);
    drawTitle(g, title, {centre.x, centre.y - 54.0f}, smallTitleSize);
    // The empty labels give long ticks at both ends and the middle; the end values are placed by
    // hand below instead of on the label radius.
    drawKnobScale(g, centre, 29.0f, 4.0f, 9, 40.0f, {{0.0f, ""}, {0.5f, ""}, {1.0f, ""}});
    // The end labels tuck under the knob, clear of the meter scale beside it.
    const auto labelFont = legends::bold(scaleSize);
    legends::drawCentred(g, "-18", centre.translated(-26.0f, 45.0f), labelFont, palette::legendDim);
    legends::drawCentred(g, "+18", centre.translated(26.0f, 45.0f), labelFont, palette::legendDim);
}

void drawBottomRow(Graphics& g)
{
    drawMeterScale(g, CanvasLayout::inputMeter);
    drawMeterScale(g, CanvasLayout::outputMeter);
    drawClipLegend(g, CanvasLayout::inputClip);
    drawClipLegend(g, CanvasLayout::outputClip);
    drawGainControl(g, CanvasLayout::inputGainSlider, "INPUT");
    drawGainControl(g, CanvasLayout::outputGainSlider, "OUTPUT");

    // The maker's mark; a click on it shows the version just to its right.
    auto maker = legends::bold(26.0f);
    maker.setExtraKerningFactor(0.18f);
    const auto mark = Point<float>(862.0f, 922.0f);
    legends::drawCentred(g, "QUENMARK", mark, maker, palette::legendDim);
    g.setColour(palette::accent);
    g.fillRect(Rectangle<float>(40.0f, 2.5f).withCentre(mark.translated(0.0f, 24.0f)));
}
} // namespace

namespace pieces
{
// The metal is brushed onto the image first so that the vignette in drawChassis shades it. The
// plates come before the selector panels and centre controls, whose titles and scales they would
// otherwise cover.
Image background()
{
    Image image(Image::RGB, CanvasLayout::width, CanvasLayout::height, true);
    hardware::brushMetal(image, image.getBounds(), palette::panel, 1826, 3.2f);

    Graphics g(image);
    drawChassis(g);
    drawHeader(g);
    drawNameplate(g);
    drawPlate(g, timePlate);
    drawPlate(g, centrePlate);
    drawPlate(g, platePlate);
    drawSelectorPanel(g, CanvasLayout::timeSlider, "DECAY TIME", selectors::decaySeconds(), true);
    drawSelectorPanel(g, CanvasLayout::plateSlider, "PLATE", selectors::plateNames(), false);
    drawCentreControls(g);
    drawBottomRow(g);
    return image;
}
} // namespace pieces

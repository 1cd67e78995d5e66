#include "Selectors.h"
#include "Painting.h"
#include "Pieces.h"

using namespace juce;

namespace
{
// A stepped rotary switch: the knob points at the chosen position, a lamp lights beside it, and a
// read-out window below names the choice in lit amber.
void drawSelectorFrame(Graphics& g, int step, int steps, const String& readout)
{
    const auto centre = selectors::knobCentre;
    const auto angle = geometry::stepAngle(step, steps, selectors::spreadDegrees);

    hardware::KnobLook look;
    look.grips = 24;
    look.capRatio = 0.8f;
    look.accentIndex = false;
    hardware::drawKnob(g, centre, selectors::knobRadius, angle, look);
    hardware::drawLamp(g, geometry::onCircle(centre, selectors::lampRadius, angle), 3.6f, palette::accent,
                       true);

    const auto window = selectors::readoutWindow;
    hardware::drawDisplayWindow(g, window, 6.0f);

    const auto text = window.reduced(6.0f, 2.0f);
    // A long name breaks after its dash, so each line reads as a whole word.
    const auto lines = readout.replace(" - ", " -\n");
    const auto font = legends::bold(lines.containsChar('\n') ? 23.0f : 29.0f);
    g.setFont(font);
    // A soft halo behind the characters, as lit segments bleed into the smoked glass.
    g.setColour(palette::accent.withAlpha(0.12f));
    for (auto offset : {Point<float>(-1.5f, 0.0f), Point<float>(1.5f, 0.0f), Point<float>(0.0f, -1.5f),
                        Point<float>(0.0f, 1.5f)})
        g.drawFittedText(lines, text.translated(offset.x, offset.y).toNearestInt(), Justification::centred, 2,
                         1.0f);
    g.setColour(palette::accent);
    g.drawFittedText(lines, text.toNearestInt(), Justification::centred, 2, 1.0f);
}

Image selectorStrip(const StringArray& readouts)
{
    return strips::make(200, 205, readouts.size(),
                        [&](Graphics& g, int frame)
                        { drawSelectorFrame(g, frame, readouts.size(), readouts[frame]); });
}
} // namespace

namespace pieces
{
Image plateSelector()
{
    return selectorStrip(selectors::plateNames());
}

Image timeSelector()
{
    StringArray readouts;
    for (const auto& seconds : selectors::decaySeconds())
        readouts.add(seconds + " sec");
    return selectorStrip(readouts);
}
} // namespace pieces

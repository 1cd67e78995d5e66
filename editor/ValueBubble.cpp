/*
 * Sizes a value bubble to its text, places it beside a control and hides it at once or after a
 * delay. Showing it cancels a pending hide, so a value that keeps changing keeps the bubble up;
 * the timer ends in the same hideNow that callers use.
 */
#include "ValueBubble.h"

#include "StylePainting.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int gap = 6;
constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 6;
// A pixel of a title covered counts as much as this many pixels of a control: more than any
// control's whole area on the canvas.
constexpr int keepClearWeight = 1 << 20;

int coveredArea(juce::Rectangle<int> place, const std::vector<juce::Rectangle<int>>& obstacles)
{
    int covered = 0;
    for (const auto& obstacle : obstacles)
    {
        // Rectangles that do not meet give an empty overlap and add nothing; where obstacles
        // overlap each other, the shared area counts once for each.
        const auto overlap = place.getIntersection(obstacle);
        covered += overlap.getWidth() * overlap.getHeight();
    }
    return covered;
}
} // namespace

ValueBubble::ValueBubble(juce::Font textFont) : font(std::move(textFont))
{
    // Lets the mouse through to whatever lies beneath the bubble.
    setInterceptsMouseClicks(false, false);
    setVisible(false);
}

juce::Rectangle<int> ValueBubble::placeNextTo(juce::Rectangle<int> target, juce::Point<int> size,
                                              juce::Rectangle<int> area,
                                              const std::vector<juce::Rectangle<int>>& obstacles,
                                              const std::vector<juce::Rectangle<int>>& keepClear)
{
    const auto centre = target.getCentre();
    const juce::Rectangle<int> candidates[] = {
        {centre.x - size.x / 2, target.getY() - gap - size.y, size.x, size.y},
        {centre.x - size.x / 2, target.getBottom() + gap, size.x, size.y},
        {target.getRight() + gap, centre.y - size.y / 2, size.x, size.y},
        {target.getX() - gap - size.x, centre.y - size.y / 2, size.x, size.y},
    };
    juce::Rectangle<int> best;
    auto leastCovered = std::numeric_limits<long long>::max();
    for (auto candidate : candidates)
    {
        // Moving a candidate inside the area can push it over the target itself, which is why the
        // target's covered area is added below.
        candidate = candidate.constrainedWithin(area);
        // Widened before multiplying: 2048 covered pixels times the weight already exceed an int.
        const auto covered = (long long)coveredArea(candidate, obstacles) + coveredArea(candidate, {target}) +
                             (long long)keepClearWeight * coveredArea(candidate, keepClear);
        // Strictly less, so on a tie the earlier candidate stays: above, below, right, then left.
        if (covered < leastCovered)
        {
            leastCovered = covered;
            best = candidate;
        }
    }
    return best;
}

void ValueBubble::showFor(const juce::Component& targetToUse, const juce::String& newText,
                          const std::vector<juce::Rectangle<int>>& obstacles,
                          const std::vector<juce::Rectangle<int>>& keepClear)
{
    stopTimer();
    target = &targetToUse;
    text = newText;
    // Rounded up so that no fraction of the text is cut off: a width of 41.3 gives 42 + 28 = 70.
    const juce::Point<int> size{(int)std::ceil(font.getStringWidthFloat(text)) + 2 * horizontalPadding,
                                (int)std::ceil(font.getHeight()) + 2 * verticalPadding};
    const auto area = getParentComponent() != nullptr ? getParentComponent()->getLocalBounds()
                                                      : juce::Rectangle<int>(size.x, size.y);
    // The target's bounds are relative to its parent, so target and bubble must share one.
    setBounds(placeNextTo(targetToUse.getBounds(), size, area, obstacles, keepClear));
    setVisible(true);
    // Needed when only the text changed, since unchanged bounds and visibility trigger no repaint.
    repaint();
}

void ValueBubble::hideNow()
{
    stopTimer();
    target = nullptr;
    setVisible(false);
}

void ValueBubble::hideAfterAWhile()
{
    // The timer would repeat, but hideNow stops it at the first tick.
    startTimer(lingerMs);
}

void ValueBubble::timerCallback()
{
    hideNow();
}

void ValueBubble::paint(juce::Graphics& g)
{
    // The 1.5-pixel outline reaches 0.75 beyond the body's edge, so the inset of 1 keeps it from
    // being clipped.
    StylePainting::drawBubble(g, getLocalBounds().toFloat().reduced(1.0f));
    g.setColour(juce::Colours::white);
    g.setFont(font);
    g.drawText(text, getLocalBounds(), juce::Justification::centred, false);
}

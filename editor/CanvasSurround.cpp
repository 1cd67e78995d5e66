#include "CanvasSurround.h"

#include <cmath>

namespace
{
// The artwork's chassis edge is 3 px of shadow and 1 px of highlight (tools/artwork, drawChassis);
// the 12 px inside it are the brushed panel under the vignette, as it meets the window's edge.
constexpr int chassisEdge = 4;
constexpr int bandDepth = 12;

void addPixels(const juce::Image::BitmapData& pixels, juce::Rectangle<int> area, double (&sum)[3], int& count)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto colour = pixels.getPixelColour(x, y);
            sum[0] += colour.getRed();
            sum[1] += colour.getGreen();
            sum[2] += colour.getBlue();
            ++count;
        }
}
} // namespace

juce::Colour CanvasSurround::panelColourNearEdges(const juce::Image& artwork)
{
    const auto inner = artwork.getBounds().reduced(chassisEdge);
    if (inner.getWidth() <= 2 * bandDepth || inner.getHeight() <= 2 * bandDepth)
        return juce::Colours::black;

    const juce::Image::BitmapData pixels(artwork, juce::Image::BitmapData::readOnly);
    double sum[3] = {0.0, 0.0, 0.0};
    int count = 0;
    auto rest = inner;
    addPixels(pixels, rest.removeFromTop(bandDepth), sum, count);
    addPixels(pixels, rest.removeFromBottom(bandDepth), sum, count);
    addPixels(pixels, rest.removeFromLeft(bandDepth), sum, count);
    addPixels(pixels, rest.removeFromRight(bandDepth), sum, count);
    const auto mean = [&](int channel) { return (juce::uint8)std::lround(sum[channel] / count); };
    return juce::Colour(mean(0), mean(1), mean(2));
}

int CanvasSurround::widestFittingWidth(juce::Rectangle<int> area, float aspectRatio, int minimumWidth,
                                       int maximumWidth)
{
    // Heights counted in whole pixels as the editor sizes itself (the ratio's height, truncated),
    // so that fitting a fitted size changes nothing.
    const auto heightFor = [aspectRatio](int width) { return (int)((float)width / aspectRatio); };
    int width = juce::jmin(area.getWidth(), (int)std::ceil((float)(area.getHeight() + 1) * aspectRatio));
    while (width > minimumWidth && heightFor(width) > area.getHeight())
        --width;
    return juce::jlimit(minimumWidth, maximumWidth, width);
}

juce::Rectangle<float> CanvasSurround::centredCanvas(juce::Rectangle<int> window, float aspectRatio,
                                                     int minimumWidth, int maximumWidth)
{
    const int width = widestFittingWidth(window, aspectRatio, minimumWidth, maximumWidth);
    const float height = (float)width / aspectRatio;
    // Whole-pixel offsets keep the canvas's pixels where they are at the canvas's own shape.
    const float x = (float)window.getX() + std::round((float)(window.getWidth() - width) / 2.0f);
    const float y = (float)window.getY() + std::round(((float)window.getHeight() - height) / 2.0f);
    return {x, y, (float)width, height};
}

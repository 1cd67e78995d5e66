/*
 * Draws level bars and clip lamps from peak levels that are published through atomics. Each
 * display refresh requests a repaint; paint then loads the levels, and the meter eases its
 * displayed values towards them before picking a frame from an image strip. The lamp keeps no
 * state and picks its half from the current levels.
 */
#include "Meters.h"

#include "BinaryData.h"

namespace
{
// Floor plus range must stay 0, the top of the scale; the header starts the displayed levels at
// this same floor.
constexpr float meterFloor = -20.0f;
constexpr float meterRange = 20.0f;
constexpr double fallPerPaint = 0.03;
} // namespace

GainMeter::GainMeter(const std::atomic<float>* left, const std::atomic<float>* right)
    : meterImage(juce::ImageCache::getFromMemory(BinaryData::meter_png, BinaryData::meter_pngSize)),
      leftLevel(left), rightLevel(right), vblank(this, [this] { repaint(); })
{
}

int GainMeter::frameForLevel(float level) noexcept
{
    const float limited = juce::jlimit(meterFloor, 0.0f, level);
    // The cast rounds down: -10 dB gives 10 * 146 / 20 = frame 73, while -0.1 dB still gives 145.
    return (int)((limited + meterRange) * (float)(frameCount - 1) / meterRange);
}

float GainMeter::followLevel(float displayed, float published) noexcept
{
    // Falling from 0 towards -20 gives -0.6, then -1.182. The step counts paints, not time, so
    // extra paints speed up the fall.
    const double k = published > displayed ? 1.0 : fallPerPaint;
    return (float)((double)(published - displayed) * k + (double)displayed);
}

void GainMeter::paint(juce::Graphics& g)
{
    displayedLeft = followLevel(displayedLeft, leftLevel->load(std::memory_order_relaxed));
    displayedRight = followLevel(displayedRight, rightLevel->load(std::memory_order_relaxed));

    const int frameHeight = (getHeight() - 6) / 2;
    drawBar(g, displayedLeft, 0, frameHeight);
    drawBar(g, displayedRight, getHeight() / 2 + 5, frameHeight);
}

void GainMeter::drawBar(juce::Graphics& g, float level, int y, int frameHeight) const
{
    // A meter less than 8 pixels high leaves no room for a bar.
    if (!meterImage.isValid() || frameHeight <= 0)
        return;
    const int frame = frameForLevel(level);
    // The source offset is counted in the bar's own height, so the component's size must match the
    // strip's frames.
    g.drawImage(meterImage, 0, y, getWidth(), frameHeight, 0, frame * frameHeight, getWidth(), frameHeight,
                false);
}

Clip::Clip(const std::atomic<float>* left, const std::atomic<float>* right)
    : clipImage(juce::ImageCache::getFromMemory(BinaryData::clipping_png, BinaryData::clipping_pngSize)),
      leftLevel(left), rightLevel(right), vblank(this, [this] { repaint(); })
{
}

bool Clip::isLit() const noexcept
{
    return leftLevel->load(std::memory_order_relaxed) > 0.0f ||
           rightLevel->load(std::memory_order_relaxed) > 0.0f;
}

void Clip::paint(juce::Graphics& g)
{
    if (!clipImage.isValid())
        return;
    // Off is the upper half of the strip, lit the lower; the half fills the indicator's bounds.
    const int sourceY = isLit() ? getHeight() : 0;
    g.drawImage(clipImage, 0, 0, getWidth(), getHeight(), 0, sourceY, getWidth(), getHeight(), false);
}

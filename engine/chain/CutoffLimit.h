#pragma once

#include <algorithm>

// Below 40 kHz the tone filters' range (up to 20 kHz) reaches or passes half the sample rate, where the
// prewarped coefficient tan(pi fc / fs) is infinite or negative and the filters blow up. There each cut-off
// is held at 0.45 fs instead: the highest cut-off whose coefficient (tan(0.45 pi) = 6.3) keeps the section
// well conditioned, so a 20 kHz low-pass becomes the widest low-pass the rate allows and a high-pass near
// Nyquist keeps only the top of the band. From 40 kHz up every cut-off the parameters allow lies below
// Nyquist and is used unchanged.
namespace CutoffLimit
{
// Twice the highest cut-off the parameters allow (20 kHz). Pinned, with the 0.45, by
// CutoffLimit.HeldAtFortyFivePercentOfTheRateOnlyWhereNyquistIsReached.
constexpr float lowestUnlimitedRate = 40000.0f;
constexpr float highestFractionOfRate = 0.45f;

inline float usableCutoff(float cutoffHz, float sampleRate) noexcept
{
    if (sampleRate >= lowestUnlimitedRate && cutoffHz < 0.5f * sampleRate)
        return cutoffHz;
    return std::min(cutoffHz, highestFractionOfRate * sampleRate);
}
} // namespace CutoffLimit

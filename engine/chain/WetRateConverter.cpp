#include "WetRateConverter.h"

#include <algorithm>

#include "BandLimited.h"
#include "StereoFirKernels.h"

static_assert(WetRateConverter::tapsPerStep % StereoFirKernels::frameMultiple == 0,
              "the filters' kernels take whole groups of frames");
static_assert(StereoFrameWindow::overreachFrames >= StereoFirKernels::overreachFrames,
              "the histories hold what the kernels may read past a window");

std::vector<float> WetRateConverter::pairedReversed(const float* taps, int n, float scale)
{
    std::vector<float> paired((size_t)(2 * n));
    for (int i = 0; i < n; ++i)
        paired[(size_t)(2 * i)] = paired[(size_t)(2 * i + 1)] = scale * taps[n - 1 - i];
    return paired;
}

void WetRateConverter::prepare(int factor)
{
    rateFactor = std::max(1, factor);
    length = tapsPerStep * rateFactor;
    const std::vector<float> taps = BandLimited::lowpassTaps(length, 0.5 / rateFactor);

    decimatorTaps = pairedReversed(taps.data(), length, 1.0f);

    // Output p host samples after an engine sample e[j] is factor * sum over i of
    // taps[p + i * factor] * e[j - i]: per phase a row read against the wet history, oldest first.
    interpolatorTaps.clear();
    for (int p = 0; p < rateFactor; ++p)
    {
        std::vector<float> phaseTaps((size_t)tapsPerStep);
        for (int i = 0; i < tapsPerStep; ++i)
            phaseTaps[(size_t)i] = taps[(size_t)(p + i * rateFactor)];
        const auto row = pairedReversed(phaseTaps.data(), tapsPerStep, (float)rateFactor);
        interpolatorTaps.insert(interpolatorTaps.end(), row.begin(), row.end());
    }

    input.prepare(length, maximumBlock);
    wet.prepare(tapsPerStep, maximumBlock);
    reset();
}

void WetRateConverter::reset() noexcept
{
    input.clear();
    wet.clear();
    phase = 0;
}

bool WetRateConverter::decimate(StereoSample in, StereoSample& engineInput) noexcept
{
    input.append(in);
    if (++phase < rateFactor)
        return false;
    phase = 0;
    engineInput = StereoFirKernels::filter(decimatorTaps.data(), input.windowEndingBefore(0), length);
    return true;
}

void WetRateConverter::pushWet(StereoSample wetSample) noexcept
{
    wet.append(wetSample);
}

// The phase counts the host samples since the engine sample was completed: 0 on the host sample
// that completed it, up to factor - 1 on the last one before the next.
StereoSample WetRateConverter::interpolate() noexcept
{
    const float* row = interpolatorTaps.data() + (size_t)(phase * 2 * tapsPerStep);
    return StereoFirKernels::filter(row, wet.windowEndingBefore(0), tapsPerStep);
}

// The engine samples the block completes fall every factor host samples from the first.
int WetRateConverter::decimate(const float* left, const float* right, int n, float* engineLeft,
                               float* engineRight) noexcept
{
    phaseBeforeBlock = phase;
    input.append(left, right, n);
    const int firstCompleting = rateFactor - 1 - phase;
    const int completed = firstCompleting < n ? 1 + (n - 1 - firstCompleting) / rateFactor : 0;
    StereoFirKernels::filterStrided(decimatorTaps.data(), input.windowEndingBefore(n - 1 - firstCompleting),
                                    length, rateFactor, completed, engineLeft, engineRight);
    phase = (phase + n) % rateFactor;
    completedInBlock = completed;
    return completed;
}

// Each wet sample joins the history at the host sample that completed its engine sample, before
// that sample is interpolated: the phase is replayed from where the decimated block began.
void WetRateConverter::interpolate(const float* wetLeftIn, const float* wetRightIn, float* left, float* right,
                                   int n) noexcept
{
    wet.append(wetLeftIn, wetRightIn, completedInBlock);
    StereoFirKernels::interpolate(interpolatorTaps.data(), wet.windowEndingBefore(completedInBlock),
                                  tapsPerStep, rateFactor, phaseBeforeBlock, n, left, right);
}

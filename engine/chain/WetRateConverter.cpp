#include "WetRateConverter.h"

#include <algorithm>

#include "BandLimited.h"

void WetRateConverter::History::prepare(int newSize)
{
    size = newSize;
    values.assign((size_t)(2 * newSize), 0.0f);
    next = 0;
}

void WetRateConverter::History::clear() noexcept
{
    std::fill(values.begin(), values.end(), 0.0f);
    next = 0;
}

void WetRateConverter::History::push(float x) noexcept
{
    values[(size_t)next] = x;
    values[(size_t)(next + size)] = x;
    next = next + 1 == size ? 0 : next + 1;
}

void WetRateConverter::prepare(int factor)
{
    rateFactor = std::max(1, factor);
    length = tapsPerStep * rateFactor;
    const std::vector<float> taps = BandLimited::lowpassTaps(length, 0.5 / rateFactor);

    // The taps are symmetric; reversed they meet a history read oldest first.
    decimatorTaps.assign(taps.rbegin(), taps.rend());

    // Output p host samples after an engine sample e[j] is factor * sum over i of
    // taps[p + i * factor] * e[j - i]: per phase a row read against the wet history, oldest first.
    interpolatorTaps.assign((size_t)(rateFactor * tapsPerStep), 0.0f);
    for (int p = 0; p < rateFactor; ++p)
        for (int i = 0; i < tapsPerStep; ++i)
            interpolatorTaps[(size_t)(p * tapsPerStep + (tapsPerStep - 1 - i))] =
                (float)rateFactor * taps[(size_t)(p + i * rateFactor)];

    inputLeft.prepare(length);
    inputRight.prepare(length);
    wetLeft.prepare(tapsPerStep);
    wetRight.prepare(tapsPerStep);
    reset();
}

void WetRateConverter::reset() noexcept
{
    inputLeft.clear();
    inputRight.clear();
    wetLeft.clear();
    wetRight.clear();
    phase = 0;
}

bool WetRateConverter::decimate(StereoSample in, StereoSample& engineInput) noexcept
{
    inputLeft.push(in.left);
    inputRight.push(in.right);
    if (++phase < rateFactor)
        return false;
    phase = 0;
    engineInput.left = BandLimited::dotProduct(decimatorTaps.data(), inputLeft.oldestFirst(), length);
    engineInput.right = BandLimited::dotProduct(decimatorTaps.data(), inputRight.oldestFirst(), length);
    return true;
}

void WetRateConverter::pushWet(StereoSample wet) noexcept
{
    wetLeft.push(wet.left);
    wetRight.push(wet.right);
}

// The phase counts the host samples since the engine sample was completed: 0 on the host sample
// that completed it, up to factor - 1 on the last one before the next.
StereoSample WetRateConverter::interpolate() noexcept
{
    const float* row = interpolatorTaps.data() + (size_t)phase * tapsPerStep;
    return {BandLimited::dotProduct(row, wetLeft.oldestFirst(), tapsPerStep),
            BandLimited::dotProduct(row, wetRight.oldestFirst(), tapsPerStep)};
}

int WetRateConverter::decimate(const float* left, const float* right, int n, float* engineLeft,
                               float* engineRight) noexcept
{
    phaseBeforeBlock = phase;
    int completed = 0;
    for (int i = 0; i < n; ++i)
    {
        StereoSample engineInput;
        if (decimate({left[i], right[i]}, engineInput))
        {
            engineLeft[completed] = engineInput.left;
            engineRight[completed] = engineInput.right;
            ++completed;
        }
    }
    return completed;
}

void WetRateConverter::interpolate(const float* wetLeftIn, const float* wetRightIn, float* left, float* right,
                                   int n) noexcept
{
    // The phase is replayed from where the block began, so each wet sample joins the history at
    // the host sample that completed its engine sample, before that sample is interpolated.
    const int phaseAfterBlock = phase;
    phase = phaseBeforeBlock;
    int next = 0;
    for (int i = 0; i < n; ++i)
    {
        if (++phase == rateFactor)
        {
            phase = 0;
            pushWet({wetLeftIn[next], wetRightIn[next]});
            ++next;
        }
        const StereoSample wet = interpolate();
        left[i] = wet.left;
        right[i] = wet.right;
    }
    phase = phaseAfterBlock;
}

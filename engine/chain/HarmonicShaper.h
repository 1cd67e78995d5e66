#pragma once

#include <cmath>

#include "WetChainKernels.h"

// Fixed harmonic colouring of the saturated wet signal: a Chebyshev series of the first 25
// harmonics whose amplitudes come from a measured table, even harmonics weighted apart from odd.
// Inputs lie in (-1, 1) after the tanh, where every Chebyshev polynomial stays in [-1, 1].
// The block kernels evaluate the same series eight samples at a time; process() is one value.
// Threads: process() on the audio thread; fillTable() from the preparing thread.
struct HarmonicShaper
{
    static constexpr int numHarmonics = WetChainKernels::numHarmonics;

    float amplitude[numHarmonics] = {};
    double evenWeight = 0.0;
    double oddWeight = 0.0;

    // Levels in dB of harmonics 1 to 25.
    static constexpr double harmonicLevelsDecibels[numHarmonics] = {
        0.0,    -27.1, -28.8, -36.9,  -52.9, -64.5, -69.3,  -81.2,  -84.9,  -86.2,  -92.0,  -85.6, -89.6,
        -105.9, -91.7, -90.9, -109.1, -94.0, -96.0, -110.8, -101.6, -111.1, -130.0, -116.2, -120.0};

    void fillTable() noexcept
    {
        for (int j = 0; j < numHarmonics; ++j)
            amplitude[j] = (float)std::pow(10.0, harmonicLevelsDecibels[j] / 20.0);
    }

    void setWeights(double even, double odd) noexcept
    {
        evenWeight = even;
        oddWeight = odd;
    }

    // What the block kernels take.
    WetChainKernels::InputStageCoefficients coefficients() const noexcept
    {
        WetChainKernels::InputStageCoefficients c{};
        for (int j = 0; j < numHarmonics; ++j)
            c.amplitude[j] = amplitude[j];
        c.evenWeight = (float)evenWeight;
        c.oddWeight = (float)oddWeight;
        return c;
    }

    float process(float y) const noexcept
    {
        const float even = (float)evenWeight;
        const float odd = (float)oddWeight;
        const float twoY = y + y;
        float previous = 1.0f; // T0
        float current = y;     // T1
        float out = amplitude[0] * y;
        for (int j = 1; j < numHarmonics; ++j)
        {
            const float next = twoY * current - previous; // T(j+1)
            const float weight = (j + 1) % 2 == 0 ? even : odd;
            out = (weight * next) * amplitude[j] + out;
            previous = current;
            current = next;
        }
        return out;
    }
};

#pragma once

#include <cmath>

#include "engine/SmoothedParameter.h"
#include "engine/WetChainKernels.h"

// Slow sine that swings the tail's delay. Rate 0 freezes the phase where it is; the depth (in
// samples) glides toward its block target like every smoothed control.
// Threads: the block values and the steps on the audio thread; sampleRate/phase from the preparing
// thread.
struct ModulationLfo
{
    static constexpr float rateWhenOn = 0.635f;

    float sampleRate = 0.0f;
    float rate = 0.0f;
    float phase = 0.0f; // cycles, in (-0.5, 0.5] after the first wrap
    SmoothedParameter depth;

    // 0.409 ms of swing at any rate, computed in single precision.
    static float depthForSampleRate(double sampleRate) noexcept
    {
        return (float)sampleRate * 10.225f * 0.001f * 0.04f;
    }

    void setBlockValues(bool modulate, double hostSampleRate) noexcept
    {
        rate = modulate ? rateWhenOn : 0.0f;
        depth.target = depthForSampleRate(hostSampleRate);
    }

    // sin(2 pi phase) for a phase in [-0.5, 0.5], to double precision (the series' error is below
    // 1e-14 after folding into [-pi/2, pi/2]), without the library's general argument reduction.
    static double sineOfPhase(float phaseInCycles) noexcept
    {
        constexpr double pi = 3.141592653589793;
        constexpr double halfPi = 1.5707963267948966;
        double x = (double)phaseInCycles * 6.28318530718;
        if (x > halfPi)
            x = pi - x;
        else if (x < -halfPi)
            x = -pi - x;
        return sinePolynomial(x);
    }

    // The Taylor series of sin x to x^19, for x in [-pi/2, pi/2].
    static double sinePolynomial(double x) noexcept
    {
        const double x2 = x * x;
        double p = -1.0 / 121645100408832000.0;
        p = p * x2 + 1.0 / 355687428096000.0;
        p = p * x2 - 1.0 / 1307674368000.0;
        p = p * x2 + 1.0 / 6227020800.0;
        p = p * x2 - 1.0 / 39916800.0;
        p = p * x2 + 1.0 / 362880.0;
        p = p * x2 - 1.0 / 5040.0;
        p = p * x2 + 1.0 / 120.0;
        p = p * x2 - 1.0 / 6.0;
        p = p * x2 + 1.0;
        return x * p;
    }

    // The swing for one sample; the sine uses the phase from before the advance.
    double step() noexcept
    {
        const float dep = depth.next();
        const float w = (float)sineOfPhase(phase);
        advancePhase();
        return (double)w * (double)dep;
    }

    // The swings of the next n samples, each rounded to float as the delay takes it.
    void fill(float* swings, int n) noexcept
    {
        if (rate == 0.0f && depth.isSettled())
        {
            const float swing = (float)((double)(float)sineOfPhase(phase) * (double)depth.current);
            for (int i = 0; i < n; ++i)
                swings[i] = swing;
            return;
        }
        // The phase and depth recurrences first, then the sines, which depend on nothing before and
        // are worked out several at a time (the swings array holds whole groups of lanes).
        alignas(32) float depths[maximumFill] = {}, phases[maximumFill] = {};
        depth.fill(depths, n);
        const float increment = rate / sampleRate;
        float p = phase;
        for (int i = 0; i < n; ++i)
        {
            phases[i] = p;
            p = increment + p;
            if (p > 0.5f)
                p = p - 1.0f;
        }
        phase = p;
        WetChainKernels::modulationSwings(phases, depths, swings, n);
    }

    static constexpr int maximumFill = 64;

  private:
    void advancePhase() noexcept
    {
        phase = rate / sampleRate + phase;
        if (phase > 0.5f)
            phase = phase - 1.0f;
    }
};

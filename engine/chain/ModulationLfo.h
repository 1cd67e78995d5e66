#pragma once

#include <algorithm>
#include <cmath>

#include "SineSeries.h"
#include "SmoothedParameter.h"
#include "WetChainKernels.h"

// Slow sine that swings the tail's delay. Rate 0 freezes the phase where it is; the depth (in
// samples) glides toward its block target like every smoothed control.
// Threads: setParameters() and fill() on the audio thread; prepare() and the phase's reset from the
// preparing thread.
struct ModulationLfo
{
    // The design's rate with "Modulate" on: a cycle of 75,590.6 samples at 48 kHz. Pinned by
    // ModulationStage.CycleLastsOneOverTheRate.
    static constexpr float rateWhenOn = 0.635f;

    float sampleRate = 0.0f;
    float rate = 0.0f;
    float phase = 0.0f; // cycles, in (-0.5, 0.5] after the first wrap
    SmoothedParameter depth;

    // 0.409 ms of swing at any rate, computed in single precision: 4 % of 10.225 ms, half the
    // modulation delay's 20.45 ms centre (ModulationStage). Pinned by
    // ModulationStage.OnSwingsAroundTheCentreOncePerCycle (981.6 +- 19.632 samples at 48 kHz).
    static float depthForSampleRate(double sampleRate) noexcept
    {
        return (float)sampleRate * 10.225f * 0.001f * 0.04f;
    }

    // The rate the phase advances at and the depth the swing glides to; phase and glide stay.
    void prepare(float newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        depth.target = depthForSampleRate(sampleRate);
    }

    void setParameters(bool modulate) noexcept { rate = modulate ? rateWhenOn : 0.0f; }

    // sin(2 pi phase) for a phase in [-0.5, 0.5], by the series the kernels share.
    static double sineOfPhase(float phaseInCycles) noexcept
    {
        return foldedSine((double)phaseInCycles * radiansPerCycle);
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
        // are worked out several at a time (the swings array holds whole groups of lanes). Only the
        // lanes past n in the last group are cleared: clearing the whole arrays costs as much as
        // filling them.
        alignas(32) float depths[maximumFill], phases[maximumFill];
        const int padded = std::min(maximumFill, (n + WetChainKernels::lanes - 1) / WetChainKernels::lanes *
                                                     WetChainKernels::lanes);
        std::fill(depths + n, depths + padded, 0.0f);
        std::fill(phases + n, phases + padded, 0.0f);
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
};

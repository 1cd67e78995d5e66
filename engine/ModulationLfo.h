#pragma once

#include <cmath>

#include "engine/SmoothedParameter.h"

// Slow sine that swings the tail's delay. Rate 0 freezes the phase where it is; the depth (in
// samples) glides toward its block target like every smoothed control.
// Threads: step() and the block values on the audio thread; sampleRate/phase from the preparing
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

    // The sine uses the phase from before the advance.
    double step() noexcept
    {
        const float dep = depth.next();
        const float w = (float)std::sin((double)phase * 6.28318530718);
        phase = rate / sampleRate + phase;
        if (phase > 0.5f)
            phase = phase - 1.0f;
        return (double)w * (double)dep;
    }
};

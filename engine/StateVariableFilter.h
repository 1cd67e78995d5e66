#pragma once

#include <cmath>

// One step of a two-pole topology-preserving-transform state-variable section for one channel.
// The order of the single-precision operations is fixed: the engine's results are exact to it.
struct TptOutputs
{
    float lowpass;
    float highpass;
};

inline TptOutputs tptStep(float g, float R2, float x, float& s1, float& s2) noexcept
{
    const float k = g + R2;
    const float hp = (x - s1 * k - s2) / (k * g + 1.0f);
    const float bp = hp * g + s1;
    s1 = bp + hp * g;
    const float lp = bp * g + s2;
    s2 = lp + bp * g;
    return {lp, hp};
}

// Prewarped coefficient tan(pi fc / fs), computed in double precision and stored as float.
inline float tptCoefficient(double cutoffHz, double sampleRate) noexcept
{
    return (float)std::tan(cutoffHz * 3.141592653589793 / sampleRate);
}

// Two-pole TPT state-variable filter for two channels (0 left, 1 right), used for its low-pass or
// high-pass output. Audio thread for steps; sample rate and states from the preparing thread.
struct StateVariableFilter
{
    float sampleRate = 0.0f;
    float g = 0.0f;
    float cutoff = 0.0f;
    float R2 = std::sqrt(2.0f);
    float s1[2] = {0.0f, 0.0f};
    float s2[2] = {0.0f, 0.0f};

    void setCutoff(float newCutoff) noexcept
    {
        g = tptCoefficient((double)newCutoff, (double)sampleRate);
        cutoff = newCutoff;
    }

    TptOutputs step(int channel, float x) noexcept { return tptStep(g, R2, x, s1[channel], s2[channel]); }

    float lowpass(int channel, float x) noexcept { return step(channel, x).lowpass; }
    float highpass(int channel, float x) noexcept { return step(channel, x).highpass; }

    void resetStates() noexcept
    {
        s1[0] = s1[1] = 0.0f;
        s2[0] = s2[1] = 0.0f;
    }
};

#pragma once

#include <cmath>

// One step of a two-pole topology-preserving-transform state-variable section for one channel.
struct TptOutputs
{
    float lowpass;
    float highpass;
};

// Prewarped coefficient tan(pi fc / fs), computed in double precision and stored as float.
inline float tptCoefficient(double cutoffHz, double sampleRate) noexcept
{
    return (float)std::tan(cutoffHz * 3.141592653589793 / sampleRate);
}

// Two-pole TPT state-variable filter for two channels (0 left, 1 right), used for its low-pass or
// high-pass output. The division of the section is taken as a product with its reciprocal, worked
// out when the cut-off is set. Audio thread for steps; sample rate and states from the preparing
// thread.
struct StateVariableFilter
{
    float sampleRate = 0.0f;
    float g = 0.0f;
    float cutoff = 0.0f;
    float R2 = std::sqrt(2.0f);
    float k = R2;
    float reciprocal = 1.0f; // 1 / (k g + 1)
    float s1[2] = {0.0f, 0.0f};
    float s2[2] = {0.0f, 0.0f};

    void setCoefficient(float newG) noexcept
    {
        g = newG;
        k = g + R2;
        reciprocal = 1.0f / (k * g + 1.0f);
    }

    void setCutoff(float newCutoff) noexcept
    {
        setCoefficient(tptCoefficient((double)newCutoff, (double)sampleRate));
        cutoff = newCutoff;
    }

    // One step with the states passed in: a block keeps them in locals, which the compiler can
    // hold in registers, where members might be written through any float pointer.
    TptOutputs step(float x, float& state1, float& state2) const noexcept
    {
        const float hp = (x - state1 * k - state2) * reciprocal;
        const float bp = hp * g + state1;
        state1 = bp + hp * g;
        const float lp = bp * g + state2;
        state2 = lp + bp * g;
        return {lp, hp};
    }

    TptOutputs step(int channel, float x) noexcept { return step(x, s1[channel], s2[channel]); }

    // The states of both channels, taken out for a block and put back after it.
    struct States
    {
        float left1, left2, right1, right2;
    };
    States states() const noexcept { return {s1[0], s2[0], s1[1], s2[1]}; }
    void setStates(const States& states) noexcept
    {
        s1[0] = states.left1;
        s2[0] = states.left2;
        s1[1] = states.right1;
        s2[1] = states.right2;
    }

    float lowpass(int channel, float x) noexcept { return step(channel, x).lowpass; }
    float highpass(int channel, float x) noexcept { return step(channel, x).highpass; }

    void resetStates() noexcept
    {
        s1[0] = s1[1] = 0.0f;
        s2[0] = s2[1] = 0.0f;
    }
};

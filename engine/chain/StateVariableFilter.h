#pragma once

#include <cmath>

// Both channels' samples in the two lanes of one vector register (left, right).
using StereoLanes = float __attribute__((vector_size(8)));

// One step of a two-pole topology-preserving-transform state-variable section: for one channel
// (float) or for both in lanes (StereoLanes).
template <typename Sample> struct TptOutputsOf
{
    Sample lowpass;
    Sample highpass;
};
using TptOutputs = TptOutputsOf<float>;

// Prewarped coefficient tan(pi fc / fs), computed in double precision and stored as float.
inline float tptCoefficient(double cutoffHz, double sampleRate) noexcept
{
    return (float)std::tan(cutoffHz * 3.141592653589793 / sampleRate);
}

// Two-pole TPT state-variable filter for two channels (0 left, 1 right), used for its low-pass or
// high-pass output. The section's equations are multiplied out once, when the cut-off is set, so
// that a step's states depend on the previous ones through one product and two sums:
//   hp = (x - k s1 - s2) / (k g + 1),  s1' = s1 + 2 g hp,  s2' = s2 + 2 g s1 + 2 g^2 hp,
//   lp = s2 + g s1 + g^2 hp,
// which is the same filter as the textbook form, with a third of its latency per sample.
// Audio thread for steps; sample rate and states from the preparing thread.
struct StateVariableFilter
{
    float sampleRate = 0.0f;
    float g = 0.0f;
    float cutoff = 0.0f;
    float R2 = std::sqrt(2.0f);
    float s1[2] = {0.0f, 0.0f};
    float s2[2] = {0.0f, 0.0f};

    void setCoefficient(float newG) noexcept
    {
        g = newG;
        const float k = g + R2;
        const float reciprocal = 1.0f / (k * g + 1.0f);
        inputWeight = reciprocal;
        state1Weight = -k * reciprocal;
        state2Weight = -reciprocal;
        twoG = 2.0f * g;
        twoGSquared = 2.0f * g * g;
        gSquared = g * g;
    }

    void setCutoff(float newCutoff) noexcept
    {
        setCoefficient(tptCoefficient((double)newCutoff, (double)sampleRate));
        cutoff = newCutoff;
    }

    // One step with the states passed in: a block keeps them in locals, which the compiler can
    // hold in registers, where members might be written through any float pointer. For both
    // channels in lanes, each lane does exactly the operations of one channel's step.
    template <typename Sample>
    TptOutputsOf<Sample> step(Sample x, Sample& state1, Sample& state2) const noexcept
    {
        const Sample hp = x * inputWeight + (state1 * state1Weight + state2 * state2Weight);
        const Sample lp = (state2 + g * state1) + gSquared * hp;
        const Sample nextState2 = (state2 + twoG * state1) + twoGSquared * hp;
        state1 = state1 + twoG * hp;
        state2 = nextState2;
        return {lp, hp};
    }

    TptOutputs step(int channel, float x) noexcept { return step(x, s1[channel], s2[channel]); }

    float lowpass(int channel, float x) noexcept { return step(channel, x).lowpass; }
    float highpass(int channel, float x) noexcept { return step(channel, x).highpass; }

    // The states of both channels, taken out for a block and put back after it.
    struct States
    {
        float left1, left2, right1, right2;
    };
    States states() const noexcept { return {s1[0], s2[0], s1[1], s2[1]}; }

    // The states of both channels in lanes, for a block.
    struct LaneStates
    {
        StereoLanes s1, s2;
    };
    LaneStates laneStates() const noexcept { return {StereoLanes{s1[0], s1[1]}, StereoLanes{s2[0], s2[1]}}; }
    void setLaneStates(const LaneStates& states) noexcept
    {
        s1[0] = states.s1[0];
        s1[1] = states.s1[1];
        s2[0] = states.s2[0];
        s2[1] = states.s2[1];
    }
    void setStates(const States& states) noexcept
    {
        s1[0] = states.left1;
        s2[0] = states.left2;
        s1[1] = states.right1;
        s2[1] = states.right2;
    }

    void reset() noexcept
    {
        s1[0] = s1[1] = 0.0f;
        s2[0] = s2[1] = 0.0f;
    }

  private:
    float inputWeight = 1.0f, state1Weight = -std::sqrt(2.0f), state2Weight = -1.0f;
    float twoG = 0.0f, twoGSquared = 0.0f, gSquared = 0.0f;
};

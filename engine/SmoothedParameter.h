#pragma once

// One-pole smoothing of a control value toward its block target: each step moves 1 % of the
// remaining distance, a time constant of about 100 samples at any rate.
// Audio thread only: the callback writes `target` at block start and steps once per sample.
struct SmoothedParameter
{
    float current = 0.0f;
    float target = 0.0f;

    float next() noexcept
    {
        // The difference is taken in single precision, the step in double: the exact rounding
        // decides where a smoother settles (e.g. a mix of 1 settles at 0.99999702).
        current = (float)((double)current + (double)(target - current) * 0.01);
        return current;
    }

    void setBoth(float value) noexcept { current = target = value; }
};

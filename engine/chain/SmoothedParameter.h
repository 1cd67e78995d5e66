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

    // True when a step would leave the value where it is: it then stays there until the target
    // changes, so a whole block can use the one value.
    bool isSettled() const noexcept
    {
        return (float)((double)current + (double)(target - current) * 0.01) == current;
    }

    // The next n values.
    void fill(float* values, int n) noexcept
    {
        if (isSettled())
        {
            for (int i = 0; i < n; ++i)
                values[i] = current;
            return;
        }
        for (int i = 0; i < n; ++i)
            values[i] = next();
    }

    void setBoth(float value) noexcept { current = target = value; }
};

#pragma once

#include "CutoffLimit.h"
#include "ProcessSpec.h"
#include "StateVariableFilter.h"

// The reverb's tone controls after the saturation: a Butterworth-shaped low-pass then high-pass
// (R2 = sqrt 2), at the rate the engine runs at. The cut-offs change in one step at block start; the
// states carry over. Threads: setParameters()/process() on the audio thread; prepare()/reset()
// from the preparing thread.
struct ToneFilters
{
    StateVariableFilter lowpassFilter;
    StateVariableFilter highpassFilter;

    // The rate the cut-offs are taken at; the states are left as they are.
    void prepare(const ProcessSpec& spec) noexcept
    {
        lowpassFilter.sampleRate = (float)spec.sampleRate;
        highpassFilter.sampleRate = (float)spec.sampleRate;
    }

    // The cut-offs in Hz, each held where the filter stays stable at the rate.
    void setParameters(float lowpassHz, float highpassHz) noexcept
    {
        lowpassFilter.setCutoff(CutoffLimit::usableCutoff(lowpassHz, lowpassFilter.sampleRate));
        highpassFilter.setCutoff(CutoffLimit::usableCutoff(highpassHz, highpassFilter.sampleRate));
    }

    void reset() noexcept
    {
        lowpassFilter.reset();
        highpassFilter.reset();
    }

    // n samples of the pair, in place.
    void process(float* left, float* right, int n) noexcept
    {
        process(left, right, n, [left, right](int i) { return StereoLanes{left[i], right[i]}; });
    }

    // n samples pulled from `source` (source(i) gives sample i of both channels in lanes, read
    // before the i-th result is written), the results written to the pair. Both channels run in
    // the lanes of one register; the two filters' recurrences and the source's are independent of
    // each other, so the processor overlaps them.
    template <typename Source> void process(float* left, float* right, int n, Source&& source) noexcept
    {
        auto low = lowpassFilter.laneStates();
        auto high = highpassFilter.laneStates();
        for (int i = 0; i < n; ++i)
        {
            const StereoLanes in = source(i);
            const StereoLanes lowpassed = lowpassFilter.step(in, low.s1, low.s2).lowpass;
            const StereoLanes out = highpassFilter.step(lowpassed, high.s1, high.s2).highpass;
            left[i] = out[0];
            right[i] = out[1];
        }
        lowpassFilter.setLaneStates(low);
        highpassFilter.setLaneStates(high);
    }
};

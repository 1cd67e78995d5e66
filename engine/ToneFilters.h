#pragma once

#include "engine/CutoffLimit.h"
#include "engine/StateVariableFilter.h"
#include "engine/StereoSample.h"

// The reverb's tone controls after the saturation: a Butterworth-shaped low-pass then high-pass
// (R2 = sqrt 2), at the rate the engine runs at. The cut-offs change in one step at block start; the
// states carry over. Threads: setCutoffs()/process() on the audio thread; the rest from the
// preparing thread.
struct ToneFilters
{
    StateVariableFilter lowpassFilter;
    StateVariableFilter highpassFilter;

    void setSampleRate(double sampleRate) noexcept
    {
        lowpassFilter.sampleRate = (float)sampleRate;
        highpassFilter.sampleRate = (float)sampleRate;
    }

    void setCutoffs(float lowpassHz, float highpassHz) noexcept
    {
        lowpassFilter.setCutoff(CutoffLimit::usableCutoff(lowpassHz, lowpassFilter.sampleRate));
        highpassFilter.setCutoff(CutoffLimit::usableCutoff(highpassHz, highpassFilter.sampleRate));
    }

    void resetStates() noexcept
    {
        lowpassFilter.resetStates();
        highpassFilter.resetStates();
    }

    // One sample of each channel.
    StereoSample process(StereoSample in) noexcept
    {
        process(&in.left, &in.right, 1);
        return in;
    }

    // n samples of the pair, in place.
    void process(float* left, float* right, int n) noexcept
    {
        process(left, right, n, [left, right](int i) { return StereoSample{left[i], right[i]}; });
    }

    // n samples pulled from `source` (source(i) gives sample i, read before the i-th result is
    // written), the results written to the pair. The four recurrences are independent of each other
    // and of the source's, so the processor overlaps them all.
    template <typename Source> void process(float* left, float* right, int n, Source&& source) noexcept
    {
        auto low = lowpassFilter.states();
        auto high = highpassFilter.states();
        for (int i = 0; i < n; ++i)
        {
            const StereoSample in = source(i);
            const float lowLeft = lowpassFilter.step(in.left, low.left1, low.left2).lowpass;
            const float lowRight = lowpassFilter.step(in.right, low.right1, low.right2).lowpass;
            left[i] = highpassFilter.step(lowLeft, high.left1, high.left2).highpass;
            right[i] = highpassFilter.step(lowRight, high.right1, high.right2).highpass;
        }
        lowpassFilter.setStates(low);
        highpassFilter.setStates(high);
    }
};

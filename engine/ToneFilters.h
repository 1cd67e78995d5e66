#pragma once

#include "engine/CutoffLimit.h"
#include "engine/StateVariableFilter.h"
#include "engine/StereoSample.h"

// The reverb's tone controls after the saturation: a Butterworth-shaped low-pass then high-pass
// (R2 = sqrt 2), at the rate the engine runs at. The cut-offs change in one step at block start; the states
// carry over. Threads: setCutoffs()/process() on the audio thread; the rest from the preparing thread.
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

    StereoSample process(StereoSample in) noexcept
    {
        const float lowL = lowpassFilter.lowpass(0, in.left);
        const float lowR = lowpassFilter.lowpass(1, in.right);
        const float highL = highpassFilter.highpass(0, lowL);
        const float highR = highpassFilter.highpass(1, lowR);
        return {highL, highR};
    }
};

#pragma once

#include "engine/AntiAliasLowpass.h"
#include "engine/CutoffLimit.h"
#include "engine/StateVariableFilter.h"
#include "engine/StereoSample.h"

// The reverb's tone controls after the saturation: a Butterworth-shaped low-pass then high-pass
// (R2 = sqrt 2), and, where the bank holds the IRs at another rate than the host's, the 20 kHz
// anti-alias low-pass. The cut-offs change in one step at block start; the states carry over.
// Threads: setCutoffs()/process() on the audio thread; the rest from the preparing thread.
struct ToneFilters
{
    StateVariableFilter lowpassFilter;
    StateVariableFilter highpassFilter;
    AntiAliasLowpass antiAliasOutput;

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
        antiAliasOutput.resetStates();
    }

    StereoSample process(StereoSample in, double sampleRateRatio) noexcept
    {
        const float lowL = lowpassFilter.lowpass(0, in.left);
        const float lowR = lowpassFilter.lowpass(1, in.right);
        const float highL = highpassFilter.highpass(0, lowL);
        const float highR = highpassFilter.highpass(1, lowR);
        if (sampleRateRatio == 1.0)
            return {highL, highR};
        return antiAliasOutput.process({highL, highR});
    }
};

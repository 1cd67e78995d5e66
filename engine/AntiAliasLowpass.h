#pragma once

#include <cmath>

#include "engine/CutoffLimit.h"
#include "engine/StateVariableFilter.h"
#include "engine/StereoSample.h"

// 16th-order 20 kHz low-pass for two channels: eight TPT sections in series sharing one
// coefficient, each with its own states. Keeps content above the bank's 20 kHz band out of the
// head convolvers and out of the wet output at rates other than 40-80 kHz.
// Audio thread for process(); prepare/resetStates from the preparing thread.
struct AntiAliasLowpass
{
    static constexpr int numSections = 8;
    static constexpr float nominalCutoff = 20000.0f;

    struct SectionStates
    {
        float s1[2] = {0.0f, 0.0f};
        float s2[2] = {0.0f, 0.0f};
    };

    float fs = 0.0f;
    float g = 0.0f;
    float cutoff = 0.0f;
    float R2 = std::sqrt(2.0f);
    SectionStates sections[numSections];

    void prepare(double sampleRate) noexcept
    {
        fs = (float)sampleRate;
        cutoff = CutoffLimit::usableCutoff(nominalCutoff, fs);
        g = tptCoefficient((double)cutoff, (double)fs);
    }

    void resetStates() noexcept
    {
        for (auto& section : sections)
            section = SectionStates{};
    }

    float processChannel(int channel, float x) noexcept
    {
        for (auto& section : sections)
            x = tptStep(g, R2, x, section.s1[channel], section.s2[channel]).lowpass;
        return x;
    }

    StereoSample process(StereoSample in) noexcept
    {
        const float left = processChannel(0, in.left);
        const float right = processChannel(1, in.right);
        return {left, right};
    }
};

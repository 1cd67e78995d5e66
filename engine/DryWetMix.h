#pragma once

#include <cmath>

// The last stage of the chain: dry/wet mix with an exponential dry curve, output gain and the soft
// bypass toward the dry path. Audio thread only.
struct DryWetMix
{
    // Per-sample factors shared by both channels.
    struct Gains
    {
        float dryNumerator;   // e^k - e^(k m)
        float dryDenominator; // e^k - 1
        float wet;            // m
        float output;
        float active;
    };

    static Gains gainsFor(float mix, float curveExponent, float outputGain, float active) noexcept
    {
        const float e = std::exp(curveExponent);
        const float em = std::exp(mix * curveExponent);
        return {e - em, (float)((double)e - 1.0), mix, outputGain, active};
    }

    // `dry` is the input delayed by the latency the host compensates, so the bypassed signal
    // lines up with the processed one.
    static float mixChannel(const Gains& g, float dry, float wet) noexcept
    {
        const float mixed = (dry * g.dryNumerator) / g.dryDenominator + wet * g.wet;
        return (mixed * g.output - dry) * g.active + dry;
    }
};

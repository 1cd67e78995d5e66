#pragma once

#include <cmath>

#include "DelayLine.h"
#include "SmoothedParameter.h"

// The last stage of the chain: dry/wet mix with an exponential dry curve, output gain and the soft
// bypass toward the dry path. Audio thread only.
struct DryWetMix
{
    static constexpr float curveExponent = 5.0f;

    // Per-sample factors shared by both channels.
    struct Gains
    {
        float dryNumerator;   // e^k - e^(k m)
        float dryDenominator; // e^k - 1
        float wet;            // m
        float output;
        float active;
    };

    static Gains gainsFor(float mix, float exponent, float outputGain, float active) noexcept
    {
        const float e = std::exp(exponent);
        const float em = std::exp(mix * exponent);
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

// The mix with its three smoothed controls. While all three rest, one set of gains serves the
// whole block; while any moves, the curve is taken per sample.
// Threads: setParameters()/process() on the audio thread.
class MixStage
{
  public:
    static constexpr int maximumBlock = StereoDelayLine::maximumBlock;

    // Mix 0-1, output gain in dB, bypass 0 (processing) to 1 (dry).
    void setParameters(float newMix, float outputGainDecibels, float bypass) noexcept
    {
        mix.target = newMix;
        outputGain.target = std::pow(10.0f, outputGainDecibels * 0.05f);
        active.target = 1.0f - bypass;
    }

    // n <= maximumBlock samples: the delayed dry pair and the wet pair in, the output pair out.
    // With one channel the output pair is one buffer, which keeps the right-hand result.
    void process(const float* dryLeft, const float* dryRight, const float* wetLeft, const float* wetRight,
                 float* left, float* right, int n) noexcept
    {
        if (mix.isSettled() && outputGain.isSettled() && active.isSettled())
        {
            const auto gains = DryWetMix::gainsFor(mix.current, DryWetMix::curveExponent, outputGain.current,
                                                   active.current);
            mixRun(gains, dryLeft, wetLeft, left, n);
            mixRun(gains, dryRight, wetRight, right, n);
            return;
        }
        for (int i = 0; i < n; ++i)
        {
            const auto gains =
                DryWetMix::gainsFor(mix.next(), DryWetMix::curveExponent, outputGain.next(), active.next());
            const float mixedLeft = DryWetMix::mixChannel(gains, dryLeft[i], wetLeft[i]);
            const float mixedRight = DryWetMix::mixChannel(gains, dryRight[i], wetRight[i]);
            left[i] = mixedLeft;
            right[i] = mixedRight;
        }
    }

  private:
    // One channel at one set of gains: a loop the compiler vectorises.
    static void mixRun(const DryWetMix::Gains& gains, const float* dry, const float* wet, float* out,
                       int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = DryWetMix::mixChannel(gains, dry[i], wet[i]);
    }

    // After construction the first block fades in from the dry path and the mix starts dry.
    SmoothedParameter mix{0.0f, 0.0f};
    SmoothedParameter outputGain{1.0f, 1.0f};
    SmoothedParameter active{0.0f, 0.0f};
};

#pragma once

#include <algorithm>
#include <cmath>

#include "engine/HarmonicShaper.h"
#include "engine/StateVariableFilter.h"
#include "engine/StereoSample.h"

// First stage of the wet chain: sums head and modulated tail, applies the input gain and the
// stereo width (mid/side), saturates with tanh scaled by the drive, colours with the harmonic
// shaper, removes the shaper's offset with a 20.6 Hz high-pass and makes up the level the drive
// took away. The smoothed gain, width and drive values come from the caller, one per sample.
// Threads: process() on the audio thread; prepare()/reset() from the preparing thread.
struct InputStage
{
    // -24 dB, then a further 0.71: the convolved plate is far louder than the input.
    static constexpr float wetScale = 0.06309573f;
    static constexpr float wetTrim = 0.71f;
    static constexpr float driveScale = 0.323375f;
    static constexpr float dcBlockerCutoff = 20.6f;
    // pi times the single-precision 20.6, so the coefficient is tan(pi fc / fs) for that cut-off.
    static constexpr double dcBlockerCutoffTimesPi = 64.71680986237223;
    // States the DC blocker settles to while the shaper outputs its silent-input constant, so that
    // silence right after preparing comes out as silence.
    static constexpr float settledS1 = 2.04723e-06f;
    static constexpr float settledS2 = -0.182211f;
    static constexpr double evenHarmonicWeight = 6.0;
    static constexpr double oddHarmonicWeight = 1.0;

    struct Values
    {
        float inputGain, width, drive;
    };

    HarmonicShaper harmonicShaper;
    StateVariableFilter dcBlocker;

    void prepare(double sampleRate) noexcept
    {
        harmonicShaper.fillTable();
        dcBlocker.sampleRate = (float)sampleRate;
        dcBlocker.g = (float)std::tan(dcBlockerCutoffTimesPi / (double)dcBlocker.sampleRate);
        dcBlocker.cutoff = dcBlockerCutoff;
    }

    void presetSettledStates() noexcept
    {
        dcBlocker.s1[0] = dcBlocker.s1[1] = settledS1;
        dcBlocker.s2[0] = dcBlocker.s2[1] = settledS2;
    }

    void reset() noexcept { dcBlocker.resetStates(); }

    void setBlockWeights() noexcept { harmonicShaper.setWeights(evenHarmonicWeight, oddHarmonicWeight); }

    // Falls from 6.993 at drive 1 to its floor 0.2 at about 35; computed in double precision.
    static float makeUpGain(float drive) noexcept
    {
        const double reciprocal =
            1.0 / (((double)drive - 1.0) * 2.0408163265306123 * 6.98232404077 * 0.01 + 0.143);
        return (float)std::max(0.2, reciprocal);
    }

    // Head plus modulated tail, scaled down to the level the saturation expects and by the gain.
    static StereoSample scaledSum(StereoSample head, StereoSample modulatedTail, float inputGain) noexcept
    {
        const float sL = modulatedTail.left + head.left;
        const float sR = modulatedTail.right + head.right;
        return {sL * wetScale * wetTrim * inputGain, sR * wetScale * wetTrim * inputGain};
    }

    // Mid/side width: 1 leaves the pair as it is, 0 gives both channels the mid, 2 doubles the side.
    // Returns (mid + side, mid - side).
    static StereoSample applyWidth(StereoSample in, float width) noexcept
    {
        const float mid = (in.right + in.left) * 0.5f;
        const float side = (in.left - in.right) * 0.5f * width;
        return {mid + side, mid - side};
    }

    static StereoSample saturate(StereoSample in, float drive) noexcept
    {
        return {std::tanh(in.left * 0.5f * driveScale * drive),
                std::tanh(in.right * 0.5f * driveScale * drive)};
    }

    StereoSample process(StereoSample head, StereoSample modulatedTail, Values v) noexcept
    {
        const StereoSample saturated =
            saturate(applyWidth(scaledSum(head, modulatedTail, v.inputGain), v.width), v.drive);
        const float hpL = dcBlocker.highpass(0, harmonicShaper.process(saturated.left));
        const float hpR = dcBlocker.highpass(1, harmonicShaper.process(saturated.right));
        const float gain = makeUpGain(v.drive);
        return {gain * hpL, gain * hpR};
    }
};

#pragma once

#include <algorithm>
#include <cmath>

#include "DelayLine.h"
#include "HarmonicShaper.h"
#include "ProcessSpec.h"
#include "SmoothedParameter.h"
#include "StateVariableFilter.h"
#include "StereoSample.h"
#include "WetChainKernels.h"

// First stage of the wet chain: sums head and modulated tail, applies the input gain and the
// stereo width (mid/side), saturates with tanh scaled by the drive, colours with the harmonic
// shaper, removes the shaper's offset with a 20.6 Hz high-pass and makes up the level the drive
// took away. Gain, width and drive glide per sample toward their block values.
// Everything up to the shaper is element-wise and runs in the vector kernels; the DC blocker is a
// recurrence and runs one sample at a time.
// Threads: setParameters(), shape(), dcBlocked() and process() on the audio thread; prepare() and
// reset() from the preparing thread.
class InputStage
{
  public:
    static constexpr int maximumBlock = StereoDelayLine::maximumBlock;

    static constexpr float dcBlockerCutoff = 20.6f;
    // pi times the single-precision 20.6, so the coefficient is tan(pi fc / fs) for that cut-off.
    static constexpr double dcBlockerCutoffTimesPi = 64.71680986237223;
    // States the DC blocker settles to while the shaper outputs its silent-input constant, so that
    // silence right after preparing comes out as silence. That constant is -0.182208, the sum of the
    // shaper's even terms at y = 0; a constant passes the blocker's low-pass whole, so s2 (the
    // low-pass integrator) settles next to it and s1 (the band-pass one) next to 0. The design's
    // six-digit figures; pinned by InputStage.SilenceRightAfterPreparingStaysSilent (under 1e-5 from
    // the first sample at 44.1, 48 and 96 kHz).
    static constexpr float settledS1 = 2.04723e-06f;
    static constexpr float settledS2 = -0.182211f;
    static constexpr double evenHarmonicWeight = 6.0;
    static constexpr double oddHarmonicWeight = 1.0;

    // Sets the shaper and the DC blocker up for the rate, the blocker already settled to silence.
    void prepare(const ProcessSpec& spec) noexcept
    {
        const double sampleRate = spec.sampleRate;
        shaper.fillTable();
        shaper.setWeights(evenHarmonicWeight, oddHarmonicWeight);
        kernelCoefficients = shaper.coefficients();
        dcBlocker.sampleRate = (float)sampleRate;
        dcBlocker.setCoefficient((float)std::tan(dcBlockerCutoffTimesPi / (double)dcBlocker.sampleRate));
        dcBlocker.cutoff = dcBlockerCutoff;
        dcBlocker.s1[0] = dcBlocker.s1[1] = settledS1;
        dcBlocker.s2[0] = dcBlocker.s2[1] = settledS2;
    }

    // Empties the DC blocker; the width starts again from mono.
    void reset() noexcept
    {
        dcBlocker.reset();
        width.setBoth(0.0f);
    }

    // Input gain in dB, width 0-2, drive 1-50.
    void setParameters(float inputGainDecibels, float newWidth, float newDrive) noexcept
    {
        inputGain.target = std::pow(10.0f, inputGainDecibels * 0.05f);
        width.target = newWidth;
        drive.target = newDrive;
    }

    // The element-wise part for head plus modulated tail, n <= maximumBlock samples: sum, gain,
    // width, saturation and shaper. The result replaces the tail pair; all four arrays hold
    // maximumBlock samples. The DC blocker and make-up gain follow through dcBlocked().
    void shape(const float* headLeft, const float* headRight, float* left, float* right, int n) noexcept
    {
        inputGain.fill(gains, n);
        width.fill(widths, n);
        driveMoves = !drive.isSettled();
        drive.fill(drives, n);
        const int padded = (n + WetChainKernels::lanes - 1) / WetChainKernels::lanes * WetChainKernels::lanes;
        WetChainKernels::saturateAndShape(headLeft, headRight, left, right, gains, widths, drives,
                                          kernelCoefficients, padded);
    }

    // The stage's output for the block just shaped, one sample at a time: the DC blocker and the
    // make-up gain. The next stage pulls from it inside its own loop, so that the recurrences of
    // both run side by side; the blocker's states go back to the stage when it is destroyed.
    class DcBlocked
    {
      public:
        DcBlocked(InputStage& stage, const float* left, const float* right) noexcept
            : owner(stage), shapedLeft(left), shapedRight(right), states(stage.dcBlocker.laneStates()),
              fixedGain(stage.driveMoves ? 0.0f : makeUpGain(stage.drive.current))
        {
        }
        ~DcBlocked() { owner.dcBlocker.setLaneStates(states); }
        DcBlocked(const DcBlocked&) = delete;
        DcBlocked& operator=(const DcBlocked&) = delete;

        StereoLanes operator()(int i) noexcept
        {
            const float gain = owner.driveMoves ? makeUpGain(owner.drives[i]) : fixedGain;
            const StereoLanes shaped{shapedLeft[i], shapedRight[i]};
            return gain * owner.dcBlocker.step(shaped, states.s1, states.s2).highpass;
        }

      private:
        InputStage& owner;
        const float* shapedLeft;
        const float* shapedRight;
        StateVariableFilter::LaneStates states;
        float fixedGain;
    };

    DcBlocked dcBlocked(const float* left, const float* right) noexcept { return {*this, left, right}; }

    // The whole stage on its own, in place.
    void process(const float* headLeft, const float* headRight, float* left, float* right, int n) noexcept
    {
        shape(headLeft, headRight, left, right, n);
        auto output = dcBlocked(left, right);
        for (int i = 0; i < n; ++i)
        {
            const StereoLanes out = output(i);
            left[i] = out[0];
            right[i] = out[1];
        }
    }

    // The make-up law, in double precision: the drive above 1 in percent of its
    // range (100 / 49 per step, 0-100 % for drive 1-50), times 6.98232404077 per 100 %, on a base of
    // 0.143; the gain is the reciprocal, floored at 0.2. So 1 / 0.143 = 6.993 (+16.9 dB) at drive 1,
    // where the tanh runs almost linear and quiet (0.16 times its input), falling to the floor at
    // drive 35.085 (denominator 5). Pinned by InputStage.MakeUpGainFallsWithDriveToItsFloor (6.993007,
    // 1.402553, 0.701524, 0.2 at drive 1, 5, 10, 50; the floor between 35 and 35.2), and with the
    // whole chain by BlockChainOracle.MatchesThePerSampleChainForEveryPattern.
    static constexpr double percentPerDriveStep = 2.0408163265306123; // 100 / 49
    static constexpr double makeUpSlopePerHundredPercent = 6.98232404077;
    static constexpr double percent = 0.01;
    static constexpr double makeUpBase = 0.143;
    static constexpr double makeUpFloor = 0.2;
    static float makeUpGain(float drive) noexcept
    {
        const double reciprocal =
            1.0 / (((double)drive - 1.0) * percentPerDriveStep * makeUpSlopePerHundredPercent * percent +
                   makeUpBase);
        return (float)std::max(makeUpFloor, reciprocal);
    }

    // Views for tests.
    const HarmonicShaper& harmonicShaper() const noexcept { return shaper; }
    const StateVariableFilter& dcBlockingFilter() const noexcept { return dcBlocker; }

  private:
    HarmonicShaper shaper;
    WetChainKernels::InputStageCoefficients kernelCoefficients{};
    StateVariableFilter dcBlocker;
    // The first block after construction fades the wet signal in from mono at the initial drive.
    SmoothedParameter inputGain{1.0f, 1.0f};
    SmoothedParameter width{0.0f, 0.0f};
    SmoothedParameter drive{WetChainKernels::driveScale, WetChainKernels::driveScale};
    alignas(32) float gains[maximumBlock] = {};
    alignas(32) float widths[maximumBlock] = {};
    alignas(32) float drives[maximumBlock] = {};
    bool driveMoves = false;
};

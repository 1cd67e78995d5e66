#pragma once

#include "DelayLine.h"
#include "SmoothedParameter.h"

// Delays the filtered wet signal by "Pre Delay". A new time is reached by gliding (the smoother
// moves the read delay 1 % of the remaining distance per sample), which bends the wet signal's
// pitch while it glides instead of clicking. The glide starts from 0 after construction.
// Threads: setParameters()/process() on the audio thread; prepare()/reset() from the preparing
// thread.
class PreDelayStage
{
  public:
    static constexpr int maximumBlock = StereoDelayLine::maximumBlock;

    void prepare(const ProcessSpec& spec)
    {
        samplesPerMillisecond = spec.sampleRate * 0.001;
        line.prepare(spec);
    }

    // Empties the line; the glide stays where it is.
    void reset() noexcept { line.reset(); }

    void setParameters(float preDelayMilliseconds) noexcept
    {
        smoothedDelay.target = (float)(samplesPerMillisecond * preDelayMilliseconds);
    }

    // n <= maximumBlock samples of the pair, in place.
    void process(float* left, float* right, int n) noexcept
    {
        line.write(left, right, n);
        if (smoothedDelay.isSettled())
        {
            line.read(smoothedDelay.current, left, right, n);
            return;
        }
        smoothedDelay.fill(delays, n);
        line.read(delays, left, right, n);
    }

    // Where the glide is, in samples.
    float currentDelaySamples() const noexcept { return smoothedDelay.current; }

  private:
    StereoDelayLine line;
    SmoothedParameter smoothedDelay{0.0f, 0.0f};
    double samplesPerMillisecond = 0.0;
    float delays[maximumBlock] = {};
};

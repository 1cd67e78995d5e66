#pragma once

#include <cmath>

#include "DelayLine.h"
#include "ModulationLfo.h"

// Delays the reverb tail by a centre of 20.45 ms that the oscillator moves by up to +-0.409 ms,
// both channels in phase; the head is never modulated.
// Threads: setParameters()/process() on the audio thread; prepare()/reset() from the preparing
// thread.
class ModulationStage
{
  public:
    static constexpr int maximumBlock = StereoDelayLine::maximumBlock;

    // 20.45 ms; the product with 20.45 is taken in single precision.
    static float centreDelayFor(float sampleRate) noexcept
    {
        return (float)((double)(sampleRate * 20.45f) * 0.001);
    }

    void prepare(const ProcessSpec& spec)
    {
        lfo.prepare((float)spec.sampleRate);
        centreSamples = centreDelayFor(lfo.sampleRate);
        line.prepare(spec, (int)std::ceil(centreSamples) + longestSwing);
    }

    // Empties the line and restarts the cycle; the depth keeps its glide.
    void reset() noexcept
    {
        lfo.phase = 0.0f;
        line.reset();
    }

    void setParameters(bool modulate) noexcept { lfo.setParameters(modulate); }

    // n <= maximumBlock samples of the tail pair, in place.
    void process(float* left, float* right, int n) noexcept
    {
        line.write(left, right, n);
        lfo.fill(delays, n);
        for (int i = 0; i < n; ++i)
            delays[i] = delays[i] + centreSamples;
        lastDelay = n > 0 ? delays[n - 1] : lastDelay;
        if (n > 0 && delays[0] == delays[n - 1] && lfo.rate == 0.0f)
            line.read(delays[0], left, right, n);
        else
            line.read(delays, left, right, n);
    }

    // Views for tests.
    float centreDelaySamples() const noexcept { return centreSamples; }
    float lastDelaySamples() const noexcept { return lastDelay; }
    const ModulationLfo& oscillator() const noexcept { return lfo; }
    ModulationLfo& oscillator() noexcept { return lfo; }

  private:
    // The swing is 0.409 ms, under 33 samples at the highest rate the chain runs at (below 80 kHz);
    // twice that also covers a depth still gliding from a rate prepared before.
    static constexpr int longestSwing = 64;
    ModulationLfo lfo;
    StereoDelayLine line;
    float centreSamples = 0.0f;
    float lastDelay = 0.0f;
    alignas(32) float delays[maximumBlock] = {};
};

#pragma once

#include "engine/DelayLine.h"
#include "engine/ModulationLfo.h"
#include "engine/StereoSample.h"

// Delays the reverb tail by a centre of 20.45 ms that the oscillator moves by up to +-0.409 ms,
// both channels in phase; the head is never modulated.
// Threads: setBlockValues()/process() on the audio thread; the delay line is prepared and reset
// from the preparing thread.
struct ModulationStage
{
    ModulationLfo modulationLfo;
    StereoDelayLine modulationDelay;
    float modulationBaseSamples = 0.0f;
    float modulatedDelaySamples = 0.0f;

    // 20.45 ms; the product with 20.45 is taken in single precision.
    static float centreDelayFor(float sampleRate) noexcept
    {
        return (float)((double)(sampleRate * 20.45f) * 0.001);
    }

    void setBlockValues(bool modulate, double sampleRate) noexcept
    {
        modulationBaseSamples = modulatedDelaySamples = centreDelayFor(modulationLfo.sampleRate);
        modulationLfo.setBlockValues(modulate, sampleRate);
    }

    StereoSample process(StereoSample alignedTail) noexcept
    {
        modulatedDelaySamples = (float)modulationLfo.step() + modulationBaseSamples;
        return delayStereo(modulationDelay, alignedTail, modulatedDelaySamples);
    }
};

#pragma once

#include <juce_dsp/juce_dsp.h>

#include "engine/StereoSample.h"

// Every delay of the processor: two channels, third-order Lagrange interpolation, at most one
// second long. Samples are pushed on both channels before both are read; a read with a negative
// delay keeps the line's previous delay.
using StereoDelayLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>;

// Sizes a delay line for one second at the given rate and empties it; allocates, so never on the
// audio thread.
inline void prepareOneSecondDelay(StereoDelayLine& line, double sampleRate)
{
    line.prepare(juce::dsp::ProcessSpec{sampleRate, 441, 2});
    line.setMaximumDelayInSamples((int)sampleRate);
}

// Pushes one stereo sample and reads both channels back at the given delay.
inline StereoSample delayStereo(StereoDelayLine& line, StereoSample in, float delaySamples) noexcept
{
    line.pushSample(0, in.left);
    line.pushSample(1, in.right);
    const float left = line.popSample(0, delaySamples);
    const float right = line.popSample(1, delaySamples);
    return {left, right};
}

// The same as delayStereo for a delay already given to the line with setDelay: a line read at a
// constant delay need not have it set again on every read.
inline StereoSample delayStereoAtItsDelay(StereoDelayLine& line, StereoSample in) noexcept
{
    line.pushSample(0, in.left);
    line.pushSample(1, in.right);
    const float left = line.popSample(0, -1.0f);
    const float right = line.popSample(1, -1.0f);
    return {left, right};
}

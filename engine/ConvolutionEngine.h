#pragma once

#include <cstdint>
#include <utility>

#include "DelayLine.h"
#include "NonUniformConvolver.h"
#include "ProcessSpec.h"
#include <algorithm>

// The convolution of the input with the current plate IR: each channel with its own IR channel,
// split into a head of 4 partitions (taps 0-2047) and a tail of 686 partitions, four convolvers in
// all. It runs at the rate the bank holds the IRs at. The tail is realigned by a delay line so
// that, together with the modulation delay after it, it starts 4 ms before its nominal tap.
// The convolver type is a parameter so that the tests' uniform convolver can run the same engine
// as the reference the shipped one is held to. With four partitions the head is uniform in every
// type; the types differ there only in when the older partitions' products are done.
// Threads: convolve() and alignTail() on the audio thread; prepare(), reset() and release() on the
// preparing thread. Allocates only in its constructor and prepare().
constexpr int headPartitionCount = 4;

template <template <int> class TailConvolver> struct ConvolutionEngineWith
{
    static constexpr int headPartitions = headPartitionCount;
    static constexpr int tailPartitions = irPartitionCount - headPartitions;

    TailConvolver<headPartitions> headLeft, headRight;
    TailConvolver<tailPartitions> tailLeft, tailRight;

    // The right tail's large transforms are kept off the samples where the left one does its own,
    // and each head takes the block's transform from its channel's tail, which runs first.
    ConvolutionEngineWith()
    {
        tailRight.setLane(1);
        headLeft.takeInputSpectraFrom(tailLeft);
        headRight.takeInputSpectraFrom(tailRight);
    }
    StereoDelayLine tailAlignmentDelay;
    float tailAlignmentSamples = 0.0f;

    // Empty, with the alignment delay sized and set for the rate; allocates.
    void prepare(const ProcessSpec& spec)
    {
        reset();
        tailAlignmentDelay.prepare(spec);
        tailAlignmentSamples = tailAlignmentFor(spec.sampleRate);
    }

    // Empty, ready to run from silence, at the rate prepared.
    void reset() noexcept
    {
        headLeft.reset();
        headRight.reset();
        tailLeft.reset();
        tailRight.reset();
        tailAlignmentDelay.reset();
    }

    // The engine's share of releaseResources: empty, the convolvers' memory given back, but keep
    // the alignment delay's length.
    void release() noexcept
    {
        headLeft.release();
        headRight.release();
        tailLeft.release();
        tailRight.release();
        tailAlignmentDelay.reset();
    }

    // 2048 - 4 ms - 20.45 ms: the head's length, less the 4 ms overlap of tail and head, less the
    // modulation delay's centre that follows. Positive at every rate the engine runs at (it never
    // runs above 80 kHz); held at 0 beyond, so that no delay is ever left over from another rate.
    static float tailAlignmentFor(double sampleRate) noexcept
    {
        const double overlap = (double)(float)(sampleRate * 0.001 * 4.0);
        const double modulationCentre = (double)(float)(sampleRate * 20.45) * 0.001;
        return std::max(0.0f, (float)(2048.0 - overlap - modulationCentre));
    }

    // A stretch of samples through the four convolvers, the tail not yet aligned.
    void convolve(const float* left, const float* right, int n, float* headOutLeft, float* headOutRight,
                  float* tailOutLeft, float* tailOutRight) noexcept
    {
        tailLeft.process(left, tailOutLeft, n);
        tailRight.process(right, tailOutRight, n);
        headLeft.process(left, headOutLeft, n);
        headRight.process(right, headOutRight, n);
    }

    // Delays a block of the tail pair (n <= StereoDelayLine::maximumBlock) by the alignment, in place.
    void alignTail(float* left, float* right, int n) noexcept
    {
        tailAlignmentDelay.write(left, right, n);
        tailAlignmentDelay.read(tailAlignmentSamples, left, right, n);
    }
};

using ConvolutionEngine = ConvolutionEngineWith<NonUniformConvolver>;

#pragma once

#include <cstdint>
#include <utility>

#include "engine/DelayLine.h"
#include "engine/NonUniformConvolver.h"
#include "engine/PartitionedConvolver.h"
#include "engine/StereoSample.h"
#include <algorithm>

// The convolution of the input with the current plate IR: each channel with its own IR channel,
// split into a head of 4 partitions (taps 0-2047) and a tail of 686 partitions, four convolvers in
// all. It runs at the rate the bank holds the IRs at. The tail is realigned by a delay line so
// that, together with the modulation delay after it, it starts 4 ms before its nominal tap.
// The convolver type is a parameter so that the uniform one can run the same engine as the
// reference the others are held to. With four partitions the head is uniform in every type; the
// types differ there only in when the older partitions' products are done.
// Threads: process() and setTailAlignment() on the audio thread; prepare()/release() on the
// preparing thread. Allocates only in its constructor and prepare().
constexpr int headPartitionCount = 4;

template <template <int> class TailConvolver> struct ConvolutionEngineWith
{
    static constexpr int headPartitions = headPartitionCount;
    static constexpr int tailPartitions = irPartitionCount - headPartitions;

    struct Output
    {
        StereoSample head;
        StereoSample alignedTail;
    };

    TailConvolver<headPartitions> headLeft, headRight;
    TailConvolver<tailPartitions> tailLeft, tailRight;

    ConvolutionEngineWith()
    {
        staggerChannels(tailRight, 0);
        shareInputTransforms(headLeft, tailLeft, 0);
        shareInputTransforms(headRight, tailRight, 0);
    }
    StereoDelayLine tailAlignmentDelay;
    float tailAlignmentSamples = 0.0f;

    // Sizes the alignment delay for the rate; allocates.
    void prepareAlignment(double sampleRate) { tailAlignmentDelay.prepare(sampleRate); }

    void resetConvolvers() noexcept
    {
        headLeft.reset();
        headRight.reset();
        tailLeft.reset();
        tailRight.reset();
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

    void setTailAlignment(double sampleRate) noexcept { tailAlignmentSamples = tailAlignmentFor(sampleRate); }

    // One sample through the four convolvers, the tail not yet aligned. Each tail runs before
    // its head, which may take the block's transform from it.
    Output convolve(float L, float R) noexcept
    {
        Output out;
        out.alignedTail.left = tailLeft.processSample(L);
        out.alignedTail.right = tailRight.processSample(R);
        out.head.left = headLeft.processSample(L);
        out.head.right = headRight.processSample(R);
        return out;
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

    // One sample of the whole engine, for tools that work sample by sample.
    Output process(float L, float R) noexcept
    {
        Output out = convolve(L, R);
        alignTail(&out.alignedTail.left, &out.alignedTail.right, 1);
        return out;
    }

    // A tail convolver that spreads work by sample phase keeps its right channel's large transforms
    // off the samples where the left channel does its own.
    template <typename Convolver>
    static auto staggerChannels(Convolver& right, int) noexcept -> decltype(right.setLane(1))
    {
        right.setLane(1);
    }
    template <typename Convolver> static void staggerChannels(Convolver&, long) noexcept {}

    // A head convolver that can take the block's transform from its channel's tail skips its own:
    // both transform the same input block at the same boundary.
    template <typename Head, typename Tail>
    static auto shareInputTransforms(Head& head, const Tail& tail, int) noexcept
        -> decltype(head.takeInputSpectraFrom(tail))
    {
        head.takeInputSpectraFrom(tail);
    }
    template <typename Head, typename Tail>
    static void shareInputTransforms(Head&, const Tail&, long) noexcept
    {
    }
};

using ConvolutionEngine = ConvolutionEngineWith<NonUniformConvolver>;
using UniformConvolutionEngine = ConvolutionEngineWith<PartitionedConvolver>;

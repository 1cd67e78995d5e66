#pragma once

#include <cstdint>
#include <utility>

#include "engine/AntiAliasLowpass.h"
#include "engine/DelayLine.h"
#include "engine/FlatLoadConvolver.h"
#include "engine/NonUniformConvolver.h"
#include "engine/PartitionedConvolver.h"
#include "engine/StereoSample.h"

// The convolution of the input with the current plate IR: each channel with its own IR channel,
// split into a head of 4 partitions (taps 0-2047) and a tail of 686 partitions, four convolvers in
// all. At sample-rate ratios other than 1 the head hears the input through a 20 kHz low-pass and,
// at ratios 2 and 4, only one sample in every `ratio`. The tail is realigned by a delay line so
// that, together with the modulation delay after it, it starts 4 ms before its nominal tap.
// The convolver type is a parameter so that the uniform one can run the same engine as the
// reference the others are held to. With four partitions the head is uniform in every type; the
// types differ there only in when the older partitions' products are done.
// Threads: process() and setTailAlignment() on the audio thread; prepare()/release() on the
// preparing thread. Allocates only in its constructor and prepare().
constexpr int headPartitionCount = 4;

template <template <int> class TailConvolver>
struct ConvolutionEngineWith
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

    ConvolutionEngineWith() { staggerChannels(tailRight, 0); }
    AntiAliasLowpass antiAliasInput;
    uint64_t headPhaseCounter = 0;
    StereoDelayLine tailAlignmentDelay;
    float tailAlignmentSamples = 0.0f;
    bool alignmentToGive = true;

    void resetConvolvers() noexcept
    {
        headLeft.reset();
        headRight.reset();
        tailLeft.reset();
        tailRight.reset();
    }

    // The engine's share of releaseResources: empty, but keep the alignment delay's length.
    void release() noexcept
    {
        resetConvolvers();
        tailAlignmentDelay.reset();
        antiAliasInput.resetStates();
        headPhaseCounter = 0;
    }

    // 2048 - 4 ms - 20.45 ms: the head's length, less the 4 ms overlap of tail and head, less the
    // modulation delay's centre that follows. Negative from 83.76 kHz up, where the line keeps the
    // last delay it was given.
    static float tailAlignmentFor(double sampleRate) noexcept
    {
        const double overlap = (double)(float)(sampleRate * 0.001 * 4.0);
        const double modulationCentre = (double)(float)(sampleRate * 20.45) * 0.001;
        return (float)(2048.0 - overlap - modulationCentre);
    }

    // The delay is the same for every sample of a block, so the line is given it once, at the
    // block's first read (a block without samples gives it nothing); a negative value leaves the
    // line with the last delay it had, as a read with it would.
    void setTailAlignment(double sampleRate) noexcept
    {
        tailAlignmentSamples = tailAlignmentFor(sampleRate);
        alignmentToGive = true;
    }

    Output process(float L, float R, double sampleRateRatio) noexcept
    {
        const StereoSample headInput = conditionHeadInput({L, R}, sampleRateRatio);
        Output out;
        out.head.left = headLeft.processSample(headInput.left);
        out.head.right = headRight.processSample(headInput.right);
        out.alignedTail.left = tailLeft.processSample(L);
        out.alignedTail.right = tailRight.processSample(R);
        if (alignmentToGive)
        {
            alignmentToGive = false;
            if (tailAlignmentSamples >= 0.0f)
                tailAlignmentDelay.setDelay(tailAlignmentSamples);
        }
        out.alignedTail = delayStereoAtItsDelay(tailAlignmentDelay, out.alignedTail);
        return out;
    }

    // A tail convolver that spreads work by sample phase keeps its right channel's large transforms
    // off the samples where the left channel does its own.
    template <typename Convolver>
    static auto staggerChannels(Convolver& right, int) noexcept -> decltype(right.setLane(1))
    {
        right.setLane(1);
    }
    template <typename Convolver>
    static void staggerChannels(Convolver&, long) noexcept
    {
    }

    // What the head convolvers hear of one input sample. At ratio 2 or 4 the bank holds the IR at
    // half or a quarter of the host rate, so they get the low-passed input on one sample in `ratio`
    // and zeros between; at ratio 1 the input as it is.
    StereoSample conditionHeadInput(StereoSample in, double sampleRateRatio) noexcept
    {
        if (sampleRateRatio != 1.0)
            in = antiAliasInput.process(in);
        if (headPhaseCounter != 0)
            in = StereoSample{};
        ++headPhaseCounter;
        if (headPhaseCounter >= (uint64_t)(int64_t)sampleRateRatio)
            headPhaseCounter = 0;
        return in;
    }
};

using ConvolutionEngine = ConvolutionEngineWith<NonUniformConvolver>;
using FlatLoadConvolutionEngine = ConvolutionEngineWith<FlatLoadConvolver>;
using UniformConvolutionEngine = ConvolutionEngineWith<PartitionedConvolver>;

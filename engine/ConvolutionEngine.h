#pragma once

#include <cstdint>
#include <utility>

#include "DelayLine.h"
#include "IrSlot.h"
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
// The bank cuts its impulse responses into the convolver's blocks, so a slot's partition k is
// what loadPartition(k) takes.
static_assert(irPartitionSize == convolutionBlockSize, "the IR slots' partitions are the convolver's blocks");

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
        tailAlignmentSamples = tailAlignmentFor(spec.sampleRate);
        tailOutputDeferral = tailDeferralFor(tailAlignmentSamples);
        deferOutput(tailLeft, tailOutputDeferral, 0);
        deferOutput(tailRight, tailOutputDeferral, 0);
        reset();
        // The alignment is never longer than the head (see tailAlignmentFor).
        tailAlignmentDelay.prepare(spec, headPartitionCount * irPartitionSize);
    }

    // The tails' output comes this many samples later than the convolution's 511 (see
    // NonUniformConvolver::deferOutput), and the alignment delay is that much shorter, so the
    // aligned tail is the same sample for sample. It takes each block's two inverse transforms off
    // the callback that carries the boundary into the fifth 64-sample slice of the next block,
    // which carries only middle stages of the long partitions' transforms (the first and last
    // stages, heavier, fall elsewhere; NonUniformConvolver::longTimings). Never more than the
    // alignment delay (874 samples at 48 kHz, 92 at the highest rate the engine runs at).
    static constexpr int tailDeferral = 5 * 64;
    static int tailDeferralFor(float alignment) noexcept
    {
        return std::clamp((int)alignment, 0, tailDeferral);
    }
    int tailOutputDeferral = 0;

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
        // Exact: both are at least the deferral, and a whole number apart from the alignment.
        tailAlignmentDelay.read(tailAlignmentSamples - (float)tailOutputDeferral, left, right, n);
    }

    // The IR pair a switch is about to load, whole slots (partition k of the IR at k * 512), with
    // samplesUntilTailLoad(e) giving when it loads tail entry e: the tails rebuild their long
    // partitions ahead of the loads (NonUniformConvolver::expectPartition).
    template <typename LoadTime>
    void expectTailLoads(const float* left, const float* right, LoadTime&& samplesUntilTailLoad) noexcept
    {
        for (int e = 0; e < tailPartitions; ++e)
        {
            const size_t offset = (size_t)(e + headPartitions) * (size_t)convolutionBlockSize;
            const int64_t until = samplesUntilTailLoad(e);
            expectPartition(tailLeft, e, left + offset, until, 0);
            expectPartition(tailRight, e, right + offset, until, 0);
        }
    }

  private:
    // Convolvers that can rebuild ahead of loads (the shipped one) are told; others need not be.
    template <typename Convolver>
    static auto expectPartition(Convolver& convolver, int k, const float* taps, int64_t until, int)
        -> decltype(convolver.expectPartition(k, taps, until), void())
    {
        convolver.expectPartition(k, taps, until);
    }
    template <typename Convolver> static void expectPartition(Convolver&, int, const float*, int64_t, long) {}

    // Convolvers that can defer their output (the shipped one) do; others (the tests' uniform
    // reference) never defer, and the engine then runs them with no deferral.
    template <typename Convolver>
    static auto deferOutput(Convolver& convolver, int& samples, int)
        -> decltype(convolver.deferOutput(0), void())
    {
        convolver.deferOutput(samples);
    }
    template <typename Convolver> static void deferOutput(Convolver&, int& samples, long) { samples = 0; }
};

using ConvolutionEngine = ConvolutionEngineWith<NonUniformConvolver>;

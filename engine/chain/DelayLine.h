#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "ProcessSpec.h"

// Every delay of the reverb: two channels, third-order Lagrange interpolation, at most one second
// long (or as long as the line needs), worked a block at a time. A block is written first and then
// read: a read of the block's sample i at delay d is what a line pushed one sample at a time would
// give at that sample, since no read reaches a sample later than its own. The interpolation is the
// framework's Lagrange3rd, operation for operation, so the numbers are those of the per-sample line
// it replaces.
// Threads: prepare() allocates, from the preparing thread; reset() from the preparing thread; the
// rest on the audio thread.
class StereoDelayLine
{
  public:
    // The most samples one write may carry.
    static constexpr int maximumBlock = 64;

    // Holds up to one second at the rate, empty. Writes of up to maximumBlock samples, whatever
    // block size the host prepares for.
    void prepare(const ProcessSpec& spec) { prepare(spec, (int)spec.sampleRate); }

    // The same for a line that never delays by more than `longestDelay` samples: reads of longer
    // delays are held at it. Lines that need only a few milliseconds then cost an instance a few
    // KiB, not the half MiB of a second.
    void prepare(const ProcessSpec&, int longestDelay)
    {
        maximumDelay = std::max(0, longestDelay);
        int size = 1;
        while (size < maximumDelay + 4 + maximumBlock)
            size *= 2;
        mask = size - 1;
        for (auto& channel : history)
            channel.assign((size_t)size, 0.0f);
        newest = mask;
    }

    // Empty, at the length prepared.
    void reset() noexcept
    {
        for (auto& channel : history)
            std::fill(channel.begin(), channel.end(), 0.0f);
        newest = mask;
    }

    int maximumDelayInSamples() const noexcept { return maximumDelay; }

    // Appends n samples (n <= maximumBlock) of both channels; the reads that follow refer to them.
    void write(const float* left, const float* right, int n) noexcept
    {
        blockStart = (newest + 1) & mask;
        copyIntoRing(left, history[0].data(), blockStart, n);
        copyIntoRing(right, history[1].data(), blockStart, n);
        newest = (blockStart + n - 1) & mask;
    }

    // The last block at one delay for all its samples. Where the block's reads do not wrap around
    // the ring (all but one block in many), they run over plain pointers, which vectorises.
    void read(float delaySamples, float* left, float* right, int n) const noexcept
    {
        const Tap tap = tapFor(delaySamples);
        if (readsStayInRing(tap.back, n))
        {
            interpolateRun(history[0].data() + blockStart - tap.back, tap, left, n);
            interpolateRun(history[1].data() + blockStart - tap.back, tap, right, n);
            return;
        }
        for (int i = 0; i < n; ++i)
        {
            left[i] = interpolate(history[0].data(), blockStart + i, tap);
            right[i] = interpolate(history[1].data(), blockStart + i, tap);
        }
    }

    // The last block with a delay of its own for each sample. The taps are worked out first, for
    // all samples at once and each quantity in an array of its own, which vectorises; the reads
    // follow.
    void read(const float* delaySamples, float* left, float* right, int n) const noexcept
    {
        int back[maximumBlock];
        float fraction[maximumBlock], c1[maximumBlock], c2[maximumBlock], c3[maximumBlock], c4[maximumBlock];
        int longest = 0, shortest = maximumDelay;
        for (int i = 0; i < n; ++i)
        {
            const float delay = std::clamp(delaySamples[i], 0.0f, (float)maximumDelay);
            const int whole = (int)delay;
            const bool shifted = whole >= 1;
            back[i] = shifted ? whole - 1 : whole;
            longest = std::max(longest, back[i]);
            shortest = std::min(shortest, back[i]);
            const float f = (delay - (float)whole) + (shifted ? 1.0f : 0.0f);
            const float d1 = f - 1.f;
            const float d2 = f - 2.f;
            const float d3 = f - 3.f;
            fraction[i] = f;
            c1[i] = -d1 * d2 * d3 / 6.f;
            c2[i] = d2 * d3 * 0.5f;
            c3[i] = -d1 * d3 * 0.5f;
            c4[i] = d1 * d2 / 6.f;
        }
        // A slowly moving delay (the modulation's) mostly keeps its whole part through a block: the
        // four points of every sample then run along the ring together, which vectorises.
        if (shortest == longest && readsStayInRing(longest, n))
        {
            const float* first[2] = {history[0].data() + blockStart - longest,
                                     history[1].data() + blockStart - longest};
            float* out[2] = {left, right};
            for (int channel = 0; channel < 2; ++channel)
            {
                const float* x = first[channel];
                for (int i = 0; i < n; ++i)
                    out[channel][i] =
                        x[i] * c1[i] + fraction[i] * (x[i - 1] * c2[i] + x[i - 2] * c3[i] + x[i - 3] * c4[i]);
            }
            return;
        }
        if (readsStayInRing(longest, n))
        {
            for (int i = 0; i < n; ++i)
            {
                const Tap tap{back[i], fraction[i], c1[i], c2[i], c3[i], c4[i]};
                left[i] = interpolateAt(history[0].data() + blockStart + i - back[i], tap);
                right[i] = interpolateAt(history[1].data() + blockStart + i - back[i], tap);
            }
            return;
        }
        for (int i = 0; i < n; ++i)
        {
            const Tap tap{back[i], fraction[i], c1[i], c2[i], c3[i], c4[i]};
            left[i] = interpolate(history[0].data(), blockStart + i, tap);
            right[i] = interpolate(history[1].data(), blockStart + i, tap);
        }
    }

    // The last block at a whole number of samples: a copy, as the interpolation gives there.
    void readWhole(int delaySamples, float* left, float* right, int n) const noexcept
    {
        const int delay = std::clamp(delaySamples, 0, maximumDelay);
        const int start = (blockStart - delay) & mask;
        copyFromRing(history[0].data(), start, left, n);
        copyFromRing(history[1].data(), start, right, n);
    }

  private:
    // n samples to or from the ring from `at` on, in the one or two runs the ring's end leaves.
    void copyIntoRing(const float* from, float* ring, int at, int n) const noexcept
    {
        const int beforeEnd = std::min(n, mask + 1 - at);
        std::copy(from, from + beforeEnd, ring + at);
        std::copy(from + beforeEnd, from + n, ring);
    }

    void copyFromRing(const float* ring, int at, float* to, int n) const noexcept
    {
        const int beforeEnd = std::min(n, mask + 1 - at);
        std::copy(ring + at, ring + at + beforeEnd, to);
        std::copy(ring, ring + (n - beforeEnd), to + beforeEnd);
    }

    // Where a read starts (in samples back from the one being read) and its weights.
    struct Tap
    {
        int back;
        float fraction, c1, c2, c3, c4;
    };

    // The framework's split of a delay for its Lagrange3rd: a fraction in [1, 2) wherever the delay
    // allows, so that the four points straddle the read position.
    Tap tapFor(float delaySamples) const noexcept
    {
        const float delay = std::clamp(delaySamples, 0.0f, (float)maximumDelay);
        int back = (int)delay; // the floor: the delay is not negative
        float fraction = delay - (float)back;
        if (back >= 1)
        {
            fraction++;
            back--;
        }
        const float d1 = fraction - 1.f;
        const float d2 = fraction - 2.f;
        const float d3 = fraction - 3.f;
        return {back, fraction, -d1 * d2 * d3 / 6.f, d2 * d3 * 0.5f, -d1 * d3 * 0.5f, d1 * d2 / 6.f};
    }

    // True when every point the block's reads take, back to `longestBack` + 3 samples before its
    // first sample, lies between the ring's start and its end.
    bool readsStayInRing(int longestBack, int n) const noexcept
    {
        return blockStart - longestBack - 3 >= 0 && blockStart + n - 1 <= mask;
    }

    // The interpolation with its four points at and before `newest`, in the order interpolate()
    // takes them, so the results are the same.
    static float interpolateAt(const float* newest, const Tap& tap) noexcept
    {
        return newest[0] * tap.c1 +
               tap.fraction * (newest[-1] * tap.c2 + newest[-2] * tap.c3 + newest[-3] * tap.c4);
    }

    static void interpolateRun(const float* first, const Tap& tap, float* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = interpolateAt(first + i, tap);
    }

    float interpolate(const float* channel, int position, const Tap& tap) const noexcept
    {
        const int first = position - tap.back;
        const float value1 = channel[first & mask];
        const float value2 = channel[(first - 1) & mask];
        const float value3 = channel[(first - 2) & mask];
        const float value4 = channel[(first - 3) & mask];
        return value1 * tap.c1 + tap.fraction * (value2 * tap.c2 + value3 * tap.c3 + value4 * tap.c4);
    }

    std::vector<float> history[2];
    int mask = 0;
    int newest = 0;     // where the last sample written is
    int blockStart = 0; // where the last block written begins
    int maximumDelay = 0;
};

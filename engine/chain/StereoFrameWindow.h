#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "StereoSample.h"

// The recent frames of a stereo signal, interleaved (left, right, left, right, ...) in one linear
// run, so that a filter reads any recent window of them contiguously, both channels in one pass.
// Frames are appended at the end; when the run is full, the frames still needed slide back to its
// start, one move per many appends (where a ring would write every frame twice and make each
// read wait on the store just made).
// Threads: prepare() allocates, from the preparing thread; the rest on the audio thread.
class StereoFrameWindow
{
  public:
    // Windows of `windowFrames` frames, whose newest frame is at most one frame older than the
    // first of the last append; appends of at most maximumAppend frames.
    void prepare(int windowFrames, int maximumAppend)
    {
        window = windowFrames;
        // Eight moves' worth of appends between two moves keeps the moving a small share.
        capacity = window + 8 * std::max(1, maximumAppend);
        values.assign((size_t)(2 * (capacity + overreachFrames)), 0.0f);
        clear();
    }

    // Silence before the first frame.
    void clear() noexcept
    {
        std::fill(values.begin(), values.end(), 0.0f);
        end = window;
    }

    void append(const float* left, const float* right, int n) noexcept
    {
        float* out = makeRoomFor(n);
        for (int i = 0; i < n; ++i)
        {
            out[2 * i] = left[i];
            out[2 * i + 1] = right[i];
        }
        end += n;
    }

    void append(StereoSample frame) noexcept
    {
        float* out = makeRoomFor(1);
        out[0] = frame.left;
        out[1] = frame.right;
        ++end;
    }

    // The window whose newest frame lies `back` frames before the newest appended, oldest first.
    const float* windowEndingBefore(int back) const noexcept
    {
        return values.data() + 2 * (end - back - window);
    }

    // Frames past the newest that a reader may touch without using them.
    static constexpr int overreachFrames = 4;

  private:
    float* makeRoomFor(int n) noexcept
    {
        if (end + n > capacity)
        {
            std::memmove(values.data(), values.data() + 2 * (end - window),
                         sizeof(float) * 2 * (size_t)window);
            end = window;
        }
        return values.data() + 2 * end;
    }

    std::vector<float> values;
    int window = 0, capacity = 0;
    int end = 0; // frames in the run
};

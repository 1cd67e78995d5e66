#pragma once

#include "StereoSample.h"

// The rate converter's filters, both channels in one pass: a row of taps against a window of
// stereo frames held interleaved (left, right, left, right, ...), with each tap written twice to
// meet its frame's two values. Every output sample of the converter is one such sum, so this is
// where the converter spends its time: AVX2 with FMA where the CPU has them (the kind the spectral
// kernels chose), SSE otherwise, each with four independent sums in flight so the additions do not
// wait on each other, and a whole block's outputs per call. Results differ from a plain loop by
// float rounding only. No alignment is required of any array; the decimation may read up to
// `overreachFrames` frames past the last output's window (never using them), which the arrays
// must hold.
namespace StereoFirKernels
{
// Frames per window come in whole multiples of this.
constexpr int frameMultiple = 16;
constexpr int overreachFrames = 2;

enum class Kind
{
    chosen, // the kind the spectral kernels chose for this CPU
    sse     // SSE whatever the CPU, for tests that hold both kinds to the same sums
};

// Sum over k < numFrames of pairedTaps[2k] * frames[2k] (left) and pairedTaps[2k + 1] *
// frames[2k + 1] (right).
StereoSample filter(const float* pairedTaps, const float* frames, int numFrames,
                    Kind kind = Kind::chosen) noexcept;

// Decimation: output k is filter(pairedTaps, frames + 2 * k * strideFrames, numFrames), k < count.
void filterStrided(const float* pairedTaps, const float* frames, int numFrames, int strideFrames, int count,
                   float* left, float* right, Kind kind = Kind::chosen) noexcept;

// Polyphase interpolation by `factor`: before output i the phase steps on by one, modulo the
// factor, and where it returns to 0 the window moves on by one frame; output i is then the filter
// of the phase's row (rows of numFrames paired taps, one after the other) against the window.
// `frames` is the window before the first step, `phase` the phase before it.
void interpolate(const float* pairedRows, const float* frames, int numFrames, int factor, int phase, int n,
                 float* left, float* right, Kind kind = Kind::chosen) noexcept;
} // namespace StereoFirKernels

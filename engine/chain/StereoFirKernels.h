#pragma once

#include "StereoSample.h"

// The rate converter's filters, both channels in one pass: a row of taps against a history of
// stereo frames held interleaved (left, right, left, right, ...), with each tap written twice to
// meet its frame's two values. Every output sample of the converter is one such sum, so this is
// where the converter spends its time: AVX2 with FMA where the CPU has them (the kind the spectral
// kernels chose), SSE otherwise, each with four independent sums in flight so the additions do not
// wait on each other. Results differ from a plain loop by float rounding only.
namespace StereoFirKernels
{
// Frames per call come in whole multiples of this.
constexpr int frameMultiple = 16;

// Sum over k < numFrames of pairedTaps[2k] * frames[2k] (left) and pairedTaps[2k + 1] *
// frames[2k + 1] (right). No alignment is required of either array.
StereoSample filter(const float* pairedTaps, const float* frames, int numFrames) noexcept;

// The same, by the SSE kernel whatever the CPU; for tests that hold both kernels to the same sums.
StereoSample filterSse(const float* pairedTaps, const float* frames, int numFrames) noexcept;
} // namespace StereoFirKernels

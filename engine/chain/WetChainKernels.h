#pragma once

// The wet chain's element-wise arithmetic over a block: sum of head and tail, gain, width, tanh
// saturation and the harmonic shaper. Nothing in it depends on the sample before, so it runs eight
// samples at a time, with AVX2 and FMA where the CPU has them (the kind the spectral kernels chose)
// and SSE otherwise. The tanh is a rational approximation whose error against the exact function
// stays within eight units in the last place (held to it by a test), and which saturates at +-1.
namespace WetChainKernels
{
constexpr int numHarmonics = 25;
// Every block the kernels take is padded to a multiple of this many samples.
constexpr int lanes = 8;

// -24 dB (10^(-24/20) as a float), then a further 0.71: the convolved plate is far louder than the
// input. Pinned by InputStage.InputGainScalesTheSaturationInput and
// InputStage.WidthZeroOneAndTwo, which divide out 0.06309573 x 0.71 as literals.
constexpr float wetScale = 0.06309573f;
constexpr float wetTrim = 0.71f;
// The saturation's input scale, times the drive (1-50): the tanh takes 0.5 x 0.323375 x drive of
// the widened signal, 0.16 at drive 1 (nearly linear) to 8.08 at 50 (hard saturation). The
// design's figure (the float 0.32337499), also the drive smoother's starting value (InputStage).
// Pinned by BlockChainOracle.MatchesThePerSampleChainForEveryPattern, whose per-sample chain
// (tests/support/PerSampleReverb.h) writes 0.323375 out, at every drive the patterns set.
constexpr float driveScale = 0.323375f;

struct InputStageCoefficients
{
    float amplitude[numHarmonics];
    float evenWeight;
    float oddWeight;
};

// For each sample i < n (rounded up to a multiple of `lanes`; the arrays hold that many):
//   s = (tail + head) * wetScale * wetTrim * gain, per channel;
//   mid/side width, tanh(x * 0.5 * driveScale * drive), then the Chebyshev series.
// The results replace the tail pair.
void saturateAndShape(const float* headLeft, const float* headRight, float* left, float* right,
                      const float* gain, const float* width, const float* drive,
                      const InputStageCoefficients& coefficients, int n) noexcept;

// swings[i] = (float)(sin(2 pi phases[i]) rounded to float, times depths[i]), in double precision,
// for phases in [-0.5, 0.5]; n is rounded up to a multiple of `lanes` as above.
void modulationSwings(const float* phases, const float* depths, float* swings, int n) noexcept;

// The approximation the kernels use, one value at a time.
float tanhApproximation(float x) noexcept;
} // namespace WetChainKernels

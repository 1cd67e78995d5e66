#include "WetChainKernels.h"

#include <cstring>

#include "SineSeries.h"
#include "SpectrumKernels.h"

// The eight-lane type is only ever a local of functions inlined into their callers; no value of
// it crosses a call, so the ABI note about passing it without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace WetChainKernels
{
namespace
{
typedef float Lanes __attribute__((vector_size(lanes * sizeof(float))));

inline Lanes load(const float* p) noexcept
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(float* p, Lanes v) noexcept
{
    std::memcpy(p, &v, sizeof v);
}

inline Lanes splat(float x) noexcept
{
    return Lanes{} + x;
}

// tanh(x) = x P(x^2) / Q(x^2) with a 13th-degree odd numerator and a 6th-degree even denominator,
// exact to float precision within +-7.9; beyond that the float tanh is 1 anyway. Below 0.0004 the
// function is x itself to float precision.
template <typename T> inline T tanhRational(T x) noexcept
{
    constexpr float clampAt = 7.90531110763549805f;
    const T clamped = x > clampAt ? T{} + clampAt : (x < -clampAt ? T{} - clampAt : x);
    const T x2 = clamped * clamped;
    T p = x2 * -2.76076847742355e-16f + 2.00018790482477e-13f;
    p = x2 * p + -8.60467152213735e-11f;
    p = x2 * p + 5.12229709037114e-08f;
    p = x2 * p + 1.48572235717979e-05f;
    p = x2 * p + 6.37261928875436e-04f;
    p = x2 * p + 4.89352455891786e-03f;
    p = clamped * p;
    T q = x2 * 1.19825839466702e-06f + 1.18534705686654e-04f;
    q = x2 * q + 2.26843463243900e-03f;
    q = x2 * q + 4.89352518554385e-03f;
    const T magnitude = x < 0.0f ? -x : x;
    return magnitude < 0.0004f ? x : p / q;
}

// The Chebyshev series T1..T25 by its recurrence, each term weighted as the shaper does. With
// the odd terms' weight 1 (the shaper's own weights), their products by it are left out: x * 1
// is x exactly, so the sums are the same, for half of the weights' multiplications.
template <bool oddWeightIsOne> inline Lanes shape(Lanes y, const InputStageCoefficients& c) noexcept
{
    const Lanes twoY = y + y;
    Lanes previous = splat(1.0f);
    Lanes current = y;
    Lanes out = y * c.amplitude[0];
#pragma GCC unroll 32
    for (int j = 1; j < numHarmonics; ++j)
    {
        const Lanes next = twoY * current - previous;
        if ((j + 1) % 2 == 0)
            out = (next * c.evenWeight) * c.amplitude[j] + out;
        else if (oddWeightIsOne)
            out = next * c.amplitude[j] + out;
        else
            out = (next * c.oddWeight) * c.amplitude[j] + out;
        previous = current;
        current = next;
    }
    return out;
}

template <bool oddWeightIsOne>
__attribute__((always_inline)) inline void
saturateAndShapeWith(const float* headLeft, const float* headRight, float* left, float* right,
                     const float* gain, const float* width, const float* drive,
                     const InputStageCoefficients& c, int n) noexcept
{
    for (int i = 0; i < n; i += lanes)
    {
        const Lanes g = load(gain + i);
        const Lanes sL = (load(left + i) + load(headLeft + i)) * wetScale * wetTrim * g;
        const Lanes sR = (load(right + i) + load(headRight + i)) * wetScale * wetTrim * g;
        const Lanes mid = (sR + sL) * 0.5f;
        const Lanes side = (sL - sR) * 0.5f * load(width + i);
        const Lanes d = load(drive + i);
        store(left + i, shape<oddWeightIsOne>(tanhRational((mid + side) * 0.5f * driveScale * d), c));
        store(right + i, shape<oddWeightIsOne>(tanhRational((mid - side) * 0.5f * driveScale * d), c));
    }
}

__attribute__((always_inline)) inline void
saturateAndShapeLanes(const float* headLeft, const float* headRight, float* left, float* right,
                      const float* gain, const float* width, const float* drive,
                      const InputStageCoefficients& c, int n) noexcept
{
    if (c.oddWeight == 1.0f)
        saturateAndShapeWith<true>(headLeft, headRight, left, right, gain, width, drive, c, n);
    else
        saturateAndShapeWith<false>(headLeft, headRight, left, right, gain, width, drive, c, n);
}

typedef double DoubleLanes __attribute__((vector_size(lanes / 2 * sizeof(double))));
typedef float HalfLanes __attribute__((vector_size(lanes / 2 * sizeof(float))));

// sin(2 pi p) by the series the oscillator uses for one sample at a time, rounded to float, then
// times the depth in double precision.
__attribute__((always_inline)) inline void modulationSwingsLanes(const float* phases, const float* depths,
                                                                 float* swings, int n) noexcept
{
    constexpr int half = lanes / 2;
    for (int i = 0; i < n; i += half)
    {
        HalfLanes p, d;
        std::memcpy(&p, phases + i, sizeof p);
        std::memcpy(&d, depths + i, sizeof d);
        const HalfLanes sine = __builtin_convertvector(
            foldedSine(__builtin_convertvector(p, DoubleLanes) * radiansPerCycle), HalfLanes);
        const HalfLanes swing = __builtin_convertvector(
            __builtin_convertvector(sine, DoubleLanes) * __builtin_convertvector(d, DoubleLanes), HalfLanes);
        std::memcpy(swings + i, &swing, sizeof swing);
    }
}

void modulationSwingsSse(const float* phases, const float* depths, float* swings, int n) noexcept
{
    modulationSwingsLanes(phases, depths, swings, n);
}

#if defined(_WIN32)
void modulationSwingsAvx2(const float* phases, const float* depths, float* swings, int n) noexcept
{
    modulationSwingsSse(phases, depths, swings, n);
}
#else
__attribute__((target("avx2,fma"))) void modulationSwingsAvx2(const float* phases, const float* depths,
                                                              float* swings, int n) noexcept
{
    modulationSwingsLanes(phases, depths, swings, n);
}
#endif

void saturateAndShapeSse(const float* headLeft, const float* headRight, float* left, float* right,
                         const float* gain, const float* width, const float* drive,
                         const InputStageCoefficients& c, int n) noexcept
{
    saturateAndShapeLanes(headLeft, headRight, left, right, gain, width, drive, c, n);
}

#if defined(_WIN32)
// The Windows toolchain does not keep 32-byte stack slots aligned, so AVX code there could fault
// on a spilled register; SSE does the work there.
void saturateAndShapeAvx2(const float* headLeft, const float* headRight, float* left, float* right,
                          const float* gain, const float* width, const float* drive,
                          const InputStageCoefficients& c, int n) noexcept
{
    saturateAndShapeSse(headLeft, headRight, left, right, gain, width, drive, c, n);
}
#else
__attribute__((target("avx2,fma"))) void saturateAndShapeAvx2(const float* headLeft, const float* headRight,
                                                              float* left, float* right, const float* gain,
                                                              const float* width, const float* drive,
                                                              const InputStageCoefficients& c, int n) noexcept
{
    saturateAndShapeLanes(headLeft, headRight, left, right, gain, width, drive, c, n);
}
#endif
} // namespace

void saturateAndShape(const float* headLeft, const float* headRight, float* left, float* right,
                      const float* gain, const float* width, const float* drive,
                      const InputStageCoefficients& coefficients, int n) noexcept
{
    if (SpectrumKernels::activeKind() == SpectrumKernels::Kind::avx2)
        saturateAndShapeAvx2(headLeft, headRight, left, right, gain, width, drive, coefficients, n);
    else
        saturateAndShapeSse(headLeft, headRight, left, right, gain, width, drive, coefficients, n);
}

void modulationSwings(const float* phases, const float* depths, float* swings, int n) noexcept
{
    if (SpectrumKernels::activeKind() == SpectrumKernels::Kind::avx2)
        modulationSwingsAvx2(phases, depths, swings, n);
    else
        modulationSwingsSse(phases, depths, swings, n);
}

float tanhApproximation(float x) noexcept
{
    return tanhRational(x);
}
} // namespace WetChainKernels

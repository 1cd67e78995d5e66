#include "StereoFirKernels.h"

#include <cstring>

#include "SpectrumKernels.h"

#pragma GCC diagnostic ignored "-Wpsabi"

namespace StereoFirKernels
{
namespace
{
// Eight floats, four frames; with SSE the compiler works them as two four-lane halves, with AVX2
// as one register, where it fuses each product and sum into one FMA (so the two kinds differ by
// rounding). No value of the type crosses a call (see WetChainKernels.cpp on the ABI note).
typedef float Lanes __attribute__((vector_size(8 * sizeof(float))));
typedef float HalfLanes __attribute__((vector_size(4 * sizeof(float))));

inline Lanes load(const float* p) noexcept
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Every sum here is taken the same way, so that the block forms give exactly what one output at
// a time gives: the products of the even vectors of eight floats into one partial sum, those of
// the odd ones into another (two chains of additions in flight), then the two added: four frames
// of partial sums.
__attribute__((always_inline)) inline Lanes totals(const float* taps, const float* frames,
                                                   int numFrames) noexcept
{
    Lanes even = {}, odd = {};
    for (int i = 0; i < 2 * numFrames; i += 16)
    {
        even += load(taps + i) * load(frames + i);
        odd += load(taps + i + 8) * load(frames + i + 8);
    }
    return even + odd;
}

// Four decimator outputs whose windows start `strideFloats` (4 or 8: a decimation by 2 or 4)
// apart. They share every vector of taps and the window vectors they overlap in: a window that
// starts half a vector on is the halves of two loaded vectors, so each step loads two vectors
// (where four single outputs load eight) for four products each.
template <int strideFloats>
__attribute__((always_inline)) inline void totalsOfFourStrided(const float* taps, const float* frames,
                                                               int numFrames, Lanes t[4]) noexcept
{
    static_assert(strideFloats == 4 || strideFloats == 8, "a decimation by 2 or 4");
    Lanes even[4] = {}, odd[4] = {};
    auto halfOn = [](Lanes a, Lanes b) noexcept
    { return __builtin_shufflevector(a, b, 4, 5, 6, 7, 8, 9, 10, 11); };
    // The window vectors of the four outputs at the current step: at offsets 0, 4, 8 and 12
    // floats from the first output's (stride 4), or 0, 8, 16 and 24 (stride 8).
    Lanes w0 = load(frames), w2 = load(frames + 8);
    Lanes w1 = halfOn(w0, w2);
    Lanes w4 = strideFloats == 8 ? load(frames + 16) : Lanes{};
    auto step = [&](int i, Lanes* sum) noexcept
    {
        const Lanes tap = load(taps + i);
        if constexpr (strideFloats == 4)
        {
            // The last step's load reaches half a vector past the last window (see the header).
            const Lanes next = load(frames + i + 16);
            const Lanes w3 = halfOn(w2, next);
            sum[0] += tap * w0;
            sum[1] += tap * w1;
            sum[2] += tap * w2;
            sum[3] += tap * w3;
            w0 = w2;
            w1 = w3;
            w2 = next;
        }
        else
        {
            const Lanes w6 = load(frames + i + 24);
            sum[0] += tap * w0;
            sum[1] += tap * w2;
            sum[2] += tap * w4;
            sum[3] += tap * w6;
            w0 = w2;
            w2 = w4;
            w4 = w6;
        }
    };
    for (int i = 0; i < 2 * numFrames; i += 16)
    {
        step(i, even);
        step(i + 8, odd);
    }
    for (int q = 0; q < 4; ++q)
        t[q] = even[q] + odd[q];
}

// The four frames of partial sums (lanes 0 and 1, 2 and 3, ...) folded down to one frame: the
// halves added, then their two frames.
__attribute__((always_inline)) inline StereoSample folded(Lanes t) noexcept
{
    const HalfLanes half =
        __builtin_shufflevector(t, t, 0, 1, 2, 3) + __builtin_shufflevector(t, t, 4, 5, 6, 7);
    return {half[0] + half[2], half[1] + half[3]};
}

// Four outputs' partial sums folded together, each exactly as folded() folds it, with one
// shuffle serving four outputs where one output alone takes nearly as many.
__attribute__((always_inline)) inline void foldedFour(const Lanes t[4], float* left, float* right) noexcept
{
    const Lanes u01 = __builtin_shufflevector(t[0], t[1], 0, 1, 2, 3, 8, 9, 10, 11) +
                      __builtin_shufflevector(t[0], t[1], 4, 5, 6, 7, 12, 13, 14, 15);
    const Lanes u23 = __builtin_shufflevector(t[2], t[3], 0, 1, 2, 3, 8, 9, 10, 11) +
                      __builtin_shufflevector(t[2], t[3], 4, 5, 6, 7, 12, 13, 14, 15);
    // Lanes (L0, R0, L2, R2, L1, R1, L3, R3).
    const Lanes s = __builtin_shufflevector(u01, u23, 0, 1, 8, 9, 4, 5, 12, 13) +
                    __builtin_shufflevector(u01, u23, 2, 3, 10, 11, 6, 7, 14, 15);
    const HalfLanes l = __builtin_shufflevector(s, s, 0, 4, 2, 6);
    const HalfLanes r = __builtin_shufflevector(s, s, 1, 5, 3, 7);
    std::memcpy(left, &l, sizeof l);
    std::memcpy(right, &r, sizeof r);
}

__attribute__((always_inline)) inline StereoSample dot(const float* taps, const float* frames,
                                                       int numFrames) noexcept
{
    return folded(totals(taps, frames, numFrames));
}

__attribute__((always_inline)) inline void filterStridedWith(const float* taps, const float* frames,
                                                             int numFrames, int strideFrames, int count,
                                                             float* left, float* right) noexcept
{
    int k = 0;
    for (; k + 4 <= count; k += 4)
    {
        Lanes t[4];
        const float* first = frames + 2 * k * strideFrames;
        if (strideFrames == 2)
            totalsOfFourStrided<4>(taps, first, numFrames, t);
        else if (strideFrames == 4)
            totalsOfFourStrided<8>(taps, first, numFrames, t);
        else
            for (int j = 0; j < 4; ++j)
                t[j] = totals(taps, first + 2 * j * strideFrames, numFrames);
        foldedFour(t, left + k, right + k);
    }
    for (; k < count; ++k)
    {
        const StereoSample y = dot(taps, frames + 2 * k * strideFrames, numFrames);
        left[k] = y.left;
        right[k] = y.right;
    }
}

// Two rows against one window in one pass, each vector of the window loaded once for both; each
// row's sums taken as totals() takes them.
__attribute__((always_inline)) inline void totalsOfTwoRows(const float* rowA, const float* rowB,
                                                           const float* frames, int numFrames, Lanes& totalA,
                                                           Lanes& totalB) noexcept
{
    Lanes a[2] = {}, b[2] = {};
    for (int i = 0; i < 2 * numFrames; i += 16)
        for (int k = 0; k < 2; ++k)
        {
            const Lanes x = load(frames + i + 8 * k);
            a[k] += load(rowA + i + 8 * k) * x;
            b[k] += load(rowB + i + 8 * k) * x;
        }
    totalA = a[0] + a[1];
    totalB = b[0] + b[1];
}

// Outputs are worked out in pairs of consecutive phases on one window where the window does not
// move between them, and folded four at a time.
__attribute__((always_inline)) inline void interpolateWith(const float* rows, const float* frames,
                                                           int numFrames, int factor, int phase, int n,
                                                           float* left, float* right) noexcept
{
    Lanes pending[4];
    int held = 0, done = 0;
    auto hold = [&](Lanes t) noexcept
    {
        pending[held++] = t;
        if (held == 4)
        {
            foldedFour(pending, left + done, right + done);
            done += 4;
            held = 0;
        }
    };
    for (int i = 0; i < n;)
    {
        if (++phase == factor)
        {
            phase = 0;
            frames += 2;
        }
        const float* row = rows + 2 * phase * numFrames;
        if (i + 1 < n && phase + 1 < factor)
        {
            Lanes a, b;
            totalsOfTwoRows(row, row + 2 * numFrames, frames, numFrames, a, b);
            hold(a);
            hold(b);
            ++phase;
            i += 2;
        }
        else
        {
            hold(totals(row, frames, numFrames));
            ++i;
        }
    }
    for (int k = 0; k < held; ++k)
    {
        const StereoSample y = folded(pending[k]);
        left[done + k] = y.left;
        right[done + k] = y.right;
    }
}

StereoSample filterSse(const float* taps, const float* frames, int numFrames) noexcept
{
    return dot(taps, frames, numFrames);
}

void filterStridedSse(const float* taps, const float* frames, int numFrames, int strideFrames, int count,
                      float* left, float* right) noexcept
{
    filterStridedWith(taps, frames, numFrames, strideFrames, count, left, right);
}

void interpolateSse(const float* rows, const float* frames, int numFrames, int factor, int phase, int n,
                    float* left, float* right) noexcept
{
    interpolateWith(rows, frames, numFrames, factor, phase, n, left, right);
}

#if defined(_WIN32)
// The Windows toolchain does not keep 32-byte stack slots aligned (see WetChainKernels.cpp): SSE
// does the work there.
bool useAvx2(Kind) noexcept
{
    return false;
}
// Never chosen there: the names stand for the SSE kernels.
constexpr auto filterAvx2 = &filterSse;
constexpr auto filterStridedAvx2 = &filterStridedSse;
constexpr auto interpolateAvx2 = &interpolateSse;
#else
bool useAvx2(Kind kind) noexcept
{
    return kind == Kind::chosen && SpectrumKernels::activeKind() == SpectrumKernels::Kind::avx2;
}
__attribute__((target("avx2,fma"))) StereoSample filterAvx2(const float* taps, const float* frames,
                                                            int numFrames) noexcept
{
    return dot(taps, frames, numFrames);
}
__attribute__((target("avx2,fma"))) void filterStridedAvx2(const float* taps, const float* frames,
                                                           int numFrames, int strideFrames, int count,
                                                           float* left, float* right) noexcept
{
    filterStridedWith(taps, frames, numFrames, strideFrames, count, left, right);
}
__attribute__((target("avx2,fma"))) void interpolateAvx2(const float* rows, const float* frames,
                                                         int numFrames, int factor, int phase, int n,
                                                         float* left, float* right) noexcept
{
    interpolateWith(rows, frames, numFrames, factor, phase, n, left, right);
}
#endif
} // namespace

StereoSample filter(const float* pairedTaps, const float* frames, int numFrames, Kind kind) noexcept
{
    return useAvx2(kind) ? filterAvx2(pairedTaps, frames, numFrames)
                         : filterSse(pairedTaps, frames, numFrames);
}
void filterStrided(const float* pairedTaps, const float* frames, int numFrames, int strideFrames, int count,
                   float* left, float* right, Kind kind) noexcept
{
    if (useAvx2(kind))
        filterStridedAvx2(pairedTaps, frames, numFrames, strideFrames, count, left, right);
    else
        filterStridedSse(pairedTaps, frames, numFrames, strideFrames, count, left, right);
}

void interpolate(const float* pairedRows, const float* frames, int numFrames, int factor, int phase, int n,
                 float* left, float* right, Kind kind) noexcept
{
    if (useAvx2(kind))
        interpolateAvx2(pairedRows, frames, numFrames, factor, phase, n, left, right);
    else
        interpolateSse(pairedRows, frames, numFrames, factor, phase, n, left, right);
}
} // namespace StereoFirKernels

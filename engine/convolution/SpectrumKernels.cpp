/*
 * Adds the product of two spectra to an accumulator, with an SSE and an AVX2 kernel for each of
 * two float layouts, and converts between the layouts. Each kernel runs a plain complex product
 * over all lanes, then, if the slice starts at float 0, overwrites the two real bins with sums
 * based on values kept from before the loop. Callers reach the kernels through function pointers,
 * which start as SSE and are set from the CPU during static initialisation. The arguments a, b and
 * acc point to the start of whole spectra; begin and end are offsets into them.
 */
#include "SpectrumKernels.h"

#include <immintrin.h>

#include <cstring>
#include <utility>

namespace SpectrumKernels
{
namespace
{
// The DC and Nyquist bins are real: they multiply as reals, not as the complex pair the vector
// loop treats them as. Saved before the loop and written after it.
struct RealBins
{
    // Taken as one complex pair, DC 2 and Nyquist 3 times DC 4 and Nyquist 5 would give 8 - 15 =
    // -7 and 10 + 12 = 22; the real products are 8 and 15. acc0 and acc4 must be read before the
    // loop, which adds the mixed values to acc.
    float a0, a4, b0, b4, acc0, acc4;

    RealBins(const float* a, const float* b, const float* acc) noexcept
        : a0(a[0]), a4(a[4]), b0(b[0]), b4(b[4]), acc0(acc[0]), acc4(acc[4])
    {
    }

    void store(float* acc, float scale) const noexcept
    {
        acc[0] = acc0 + a0 * b0 * scale;
        acc[4] = acc4 + a4 * b4 * scale;
    }
};

// Constant initialisers: a call made before chooseAtStartUp is constructed finds the SSE kernels,
// not null pointers.
MultiplyAccumulate chosen = multiplyAccumulateSse;
MultiplyAccumulatePaired chosenPaired = multiplyAccumulatePairedSse;
Kind chosenKind = Kind::sse;

struct ChooseAtStartUp
{
    ChooseAtStartUp() noexcept { chooseFromCpu(); }
} chooseAtStartUp;
} // namespace

void multiplyAccumulateSse(const float* a, const float* b, float* acc, int begin, int end,
                           float scale) noexcept
{
    // Only a slice that starts at 0 covers the real bins; a later one must leave acc[0] and acc[4]
    // alone.
    const bool holdsRealBins = begin == 0;
    const RealBins realBins(a, b, acc);
    const __m128 s = _mm_set1_ps(scale);
    for (int i = begin; i < end; i += 8)
    {
        const __m128 ar = _mm_load_ps(a + i), ai = _mm_load_ps(a + i + 4);
        const __m128 br = _mm_load_ps(b + i), bi = _mm_load_ps(b + i + 4);
        const __m128 re = _mm_sub_ps(_mm_mul_ps(ar, br), _mm_mul_ps(ai, bi));
        const __m128 im = _mm_add_ps(_mm_mul_ps(ar, bi), _mm_mul_ps(ai, br));
        _mm_store_ps(acc + i, _mm_add_ps(_mm_load_ps(acc + i), _mm_mul_ps(re, s)));
        _mm_store_ps(acc + i + 4, _mm_add_ps(_mm_load_ps(acc + i + 4), _mm_mul_ps(im, s)));
    }
    if (holdsRealBins)
        realBins.store(acc, scale);
}

// Two groups per step: the real halves of both gathered into one register and the imaginary
// halves into another, so the complex product is plain vertical FMAs; the same shuffle undone
// on the way out.
__attribute__((target("avx2,fma"))) void multiplyAccumulateAvx2(const float* a, const float* b, float* acc,
                                                                int begin, int end, float scale) noexcept
{
    const bool holdsRealBins = begin == 0;
    const RealBins realBins(a, b, acc);
    const __m256 s = _mm256_set1_ps(scale);
    for (int i = begin; i < end; i += 16)
    {
        const __m256 a0 = _mm256_load_ps(a + i), a1 = _mm256_load_ps(a + i + 8);
        const __m256 b0 = _mm256_load_ps(b + i), b1 = _mm256_load_ps(b + i + 8);
        // 0x20 joins the low halves of two registers and 0x31 the high halves: r0-3 i0-3 and r4-7
        // i4-7 become r0-7 and i0-7. The same selectors applied to re and im restore the group
        // order.
        const __m256 ar = _mm256_permute2f128_ps(a0, a1, 0x20), ai = _mm256_permute2f128_ps(a0, a1, 0x31);
        const __m256 br = _mm256_permute2f128_ps(b0, b1, 0x20), bi = _mm256_permute2f128_ps(b0, b1, 0x31);
        const __m256 re = _mm256_mul_ps(_mm256_fmsub_ps(ar, br, _mm256_mul_ps(ai, bi)), s);
        const __m256 im = _mm256_mul_ps(_mm256_fmadd_ps(ar, bi, _mm256_mul_ps(ai, br)), s);
        const __m256 sum0 = _mm256_add_ps(_mm256_load_ps(acc + i), _mm256_permute2f128_ps(re, im, 0x20));
        const __m256 sum1 = _mm256_add_ps(_mm256_load_ps(acc + i + 8), _mm256_permute2f128_ps(re, im, 0x31));
        _mm256_store_ps(acc + i, sum0);
        _mm256_store_ps(acc + i + 8, sum1);
    }
    if (holdsRealBins)
        realBins.store(acc, scale);
}

void swapPairedLayout(float* spectrum, int floats) noexcept
{
    // Floats 4-7 (the first group's imaginary parts) trade places with 8-11 (the second group's
    // real parts), which also moves Nyquist from float 4 to float 8.
    for (int i = 0; i < floats; i += 16)
        for (int k = 4; k < 8; ++k)
            std::swap(spectrum[i + k], spectrum[i + k + 4]);
}

void copySwappingPairedLayout(const float* __restrict from, float* __restrict to, int floats) noexcept
{
    constexpr size_t quarter = sizeof(float) * 4;
    for (int i = 0; i < floats; i += 16)
    {
        // Quarters are written in the order 0, 2, 1, 3. The buffers must not overlap: in place,
        // the second copy would destroy quarter 1 before the third reads it.
        std::memcpy(to + i, from + i, quarter);
        std::memcpy(to + i + 4, from + i + 8, quarter);
        std::memcpy(to + i + 8, from + i + 4, quarter);
        std::memcpy(to + i + 12, from + i + 12, quarter);
    }
}

namespace
{
// In the paired layout DC and Nyquist are the real floats 0 and 8 of the first run; the vector
// loop has treated them as one complex bin. Their sums, and acc's values before the loop.
struct PairedRealBins
{
    float dc, nyquist;

    PairedRealBins(const float* a, const float* b, const float* acc) noexcept
        : dc(acc[0] + a[0] * b[0]), nyquist(acc[8] + a[8] * b[8])
    {
    }

    void store(float* acc) const noexcept
    {
        acc[0] = dc;
        acc[8] = nyquist;
    }
};
} // namespace

void multiplyAccumulatePairedSse(const float* a, const float* b, float* acc, int begin, int end) noexcept
{
    // Without this, an empty slice at 0 would still reach the store below and add the DC and
    // Nyquist products.
    if (begin >= end)
        return;
    const PairedRealBins realBins(a, b, acc);
    for (int run = begin; run < end; run += 16)
        for (int h = 0; h < 8; h += 4)
        {
            const __m128 ar = _mm_load_ps(a + run + h), ai = _mm_load_ps(a + run + 8 + h);
            const __m128 br = _mm_load_ps(b + run + h), bi = _mm_load_ps(b + run + 8 + h);
            const __m128 re = _mm_sub_ps(_mm_mul_ps(ar, br), _mm_mul_ps(ai, bi));
            const __m128 im = _mm_add_ps(_mm_mul_ps(ar, bi), _mm_mul_ps(ai, br));
            _mm_store_ps(acc + run + h, _mm_add_ps(_mm_load_ps(acc + run + h), re));
            _mm_store_ps(acc + run + 8 + h, _mm_add_ps(_mm_load_ps(acc + run + 8 + h), im));
        }
    if (begin == 0)
        realBins.store(acc);
}

__attribute__((target("avx2,fma"))) void multiplyAccumulatePairedAvx2(const float* a, const float* b,
                                                                      float* acc, int begin, int end) noexcept
{
    if (begin >= end)
        return;
    const PairedRealBins realBins(a, b, acc);
    for (int run = begin; run < end; run += 16)
    {
        const __m256 ar = _mm256_load_ps(a + run), ai = _mm256_load_ps(a + run + 8);
        const __m256 br = _mm256_load_ps(b + run), bi = _mm256_load_ps(b + run + 8);
        // The accumulator enters the first FMA, acc + ar * br, and ai * bi is then subtracted, so
        // no separate addition is needed.
        const __m256 re = _mm256_fnmadd_ps(ai, bi, _mm256_fmadd_ps(ar, br, _mm256_load_ps(acc + run)));
        const __m256 im = _mm256_fmadd_ps(ai, br, _mm256_fmadd_ps(ar, bi, _mm256_load_ps(acc + run + 8)));
        _mm256_store_ps(acc + run, re);
        _mm256_store_ps(acc + run + 8, im);
    }
    if (begin == 0)
        realBins.store(acc);
}

bool cpuHasAvx2() noexcept
{
    // Prepares the data __builtin_cpu_supports reads, as this function also runs during static
    // initialisation.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

MultiplyAccumulate active() noexcept
{
    return chosen;
}
MultiplyAccumulatePaired activePaired() noexcept
{
    return chosenPaired;
}
Kind activeKind() noexcept
{
    return chosenKind;
}

// Sets all three together so that activeKind() matches the kernels in use. The CPU is not asked
// here: Kind::avx2 requires one on which cpuHasAvx2() is true.
void force(Kind kind) noexcept
{
    chosenKind = kind;
    chosen = kind == Kind::avx2 ? multiplyAccumulateAvx2 : multiplyAccumulateSse;
    chosenPaired = kind == Kind::avx2 ? multiplyAccumulatePairedAvx2 : multiplyAccumulatePairedSse;
}

void chooseFromCpu() noexcept
{
    force(cpuHasAvx2() ? Kind::avx2 : Kind::sse);
}
} // namespace SpectrumKernels

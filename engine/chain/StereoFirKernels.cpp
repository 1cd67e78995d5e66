#include "StereoFirKernels.h"

#include <immintrin.h>

#include "SpectrumKernels.h"

namespace StereoFirKernels
{
namespace
{
// Four vectors of products per step, each into a sum of its own.
constexpr int accumulators = 4;

// Lanes (left, right, left, right) summed down to one frame.
inline StereoSample framesOf(__m128 sum) noexcept
{
    const __m128 folded = _mm_add_ps(sum, _mm_movehl_ps(sum, sum));
    return {_mm_cvtss_f32(folded), _mm_cvtss_f32(_mm_shuffle_ps(folded, folded, 1))};
}

#if defined(_WIN32)
// The Windows toolchain does not keep 32-byte stack slots aligned (see WetChainKernels.cpp).
StereoSample filterAvx2(const float* pairedTaps, const float* frames, int numFrames) noexcept
{
    return filterSse(pairedTaps, frames, numFrames);
}
#else
__attribute__((target("avx2,fma"))) StereoSample filterAvx2(const float* pairedTaps, const float* frames,
                                                            int numFrames) noexcept
{
    constexpr int floatsPerStep = accumulators * 8;
    __m256 sum[accumulators] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(),
                                _mm256_setzero_ps()};
    const int floats = 2 * numFrames;
    for (int i = 0; i < floats; i += floatsPerStep)
        for (int a = 0; a < accumulators; ++a)
            sum[a] = _mm256_fmadd_ps(_mm256_loadu_ps(pairedTaps + i + 8 * a), _mm256_loadu_ps(frames + i + 8 * a),
                                     sum[a]);
    const __m256 total = _mm256_add_ps(_mm256_add_ps(sum[0], sum[1]), _mm256_add_ps(sum[2], sum[3]));
    return framesOf(_mm_add_ps(_mm256_castps256_ps128(total), _mm256_extractf128_ps(total, 1)));
}
#endif
} // namespace

StereoSample filterSse(const float* pairedTaps, const float* frames, int numFrames) noexcept
{
    constexpr int floatsPerStep = accumulators * 4;
    __m128 sum[accumulators] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    const int floats = 2 * numFrames;
    for (int i = 0; i < floats; i += floatsPerStep)
        for (int a = 0; a < accumulators; ++a)
            sum[a] = _mm_add_ps(sum[a],
                                _mm_mul_ps(_mm_loadu_ps(pairedTaps + i + 4 * a), _mm_loadu_ps(frames + i + 4 * a)));
    return framesOf(_mm_add_ps(_mm_add_ps(sum[0], sum[1]), _mm_add_ps(sum[2], sum[3])));
}

StereoSample filter(const float* pairedTaps, const float* frames, int numFrames) noexcept
{
    if (SpectrumKernels::activeKind() == SpectrumKernels::Kind::avx2)
        return filterAvx2(pairedTaps, frames, numFrames);
    return filterSse(pairedTaps, frames, numFrames);
}
} // namespace StereoFirKernels

/*
 * Runs real transforms through PFFFT on three aligned buffers that belong to the object. forward()
 * and inverseFiltered() both load buffer a, transform it into b with work as scratch, and copy the
 * result into a vector of their own, so an earlier spectrum stays valid after later calls. Because
 * the buffers are shared, two calls on one object must not overlap.
 */
#include "fft_util.h"

#include <pffft.h>

#include <algorithm>
#include <stdexcept>

namespace plateir
{

int fastFftSize(int n)
{
    int best = 0;
    // For positive n, the bound 2n + 64 leaves room for a power of two that is at least n, so a
    // result is found. With n = 130 the search gives 160 = 32 * 5, where a pure power of two would
    // need 256.
    for (long two = 32; two < 2L * n + 64; two *= 2)
        for (long three = two; three < 2L * n + 64; three *= 3)
            for (long five = three; five < 2L * n + 64; five *= 5)
                if (five >= n && (best == 0 || five < best))
                    best = (int)five;
    return best;
}

struct RealFft::Buffers
{
    float* a;
    float* b;
    float* work;
};

RealFft::RealFft(int size) : n(size), setup(pffft_new_setup(size, PFFFT_REAL)), buffers(new Buffers)
{
    if (setup == nullptr)
        throw std::invalid_argument("PFFFT cannot transform this size");
    buffers->a = static_cast<float*>(pffft_aligned_malloc(sizeof(float) * (size_t)n));
    buffers->b = static_cast<float*>(pffft_aligned_malloc(sizeof(float) * (size_t)n));
    buffers->work = static_cast<float*>(pffft_aligned_malloc(sizeof(float) * (size_t)n));
}

RealFft::~RealFft()
{
    pffft_aligned_free(buffers->a);
    pffft_aligned_free(buffers->b);
    pffft_aligned_free(buffers->work);
    pffft_destroy_setup(setup);
}

std::vector<std::complex<float>> RealFft::forward(const std::vector<float>& signal)
{
    std::fill(buffers->a, buffers->a + n, 0.0f);
    std::copy_n(signal.begin(), std::min<size_t>(signal.size(), (size_t)n), buffers->a);
    pffft_transform_ordered(setup, buffers->a, buffers->b, buffers->work, PFFFT_FORWARD);
    std::vector<std::complex<float>> bins((size_t)n / 2 + 1);
    // PFFFT's ordered format packs the two purely real bins, DC and Nyquist, into the first two
    // floats.
    bins[0] = {buffers->b[0], 0.0f};
    bins[(size_t)n / 2] = {buffers->b[1], 0.0f};
    for (int k = 1; k < n / 2; ++k)
        bins[(size_t)k] = {buffers->b[2 * k], buffers->b[2 * k + 1]};
    return bins;
}

std::vector<float> RealFft::inverseFiltered(const std::vector<std::complex<float>>& spectrum,
                                            const std::vector<float>& gain, size_t frames)
{
    const int half = n / 2;
    buffers->a[0] = spectrum[0].real() * gain[0];
    buffers->a[1] = spectrum[(size_t)half].real() * gain[(size_t)half];
    for (int k = 1; k < half; ++k)
    {
        buffers->a[2 * k] = spectrum[(size_t)k].real() * gain[(size_t)k];
        buffers->a[2 * k + 1] = spectrum[(size_t)k].imag() * gain[(size_t)k];
    }
    pffft_transform_ordered(setup, buffers->a, buffers->b, buffers->work, PFFFT_BACKWARD);
    // PFFFT does not normalise: forward followed by backward multiplies the signal by n.
    const float scale = 1.0f / (float)n;
    std::vector<float> out(std::min(frames, (size_t)n));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = buffers->b[i] * scale;
    return out;
}

} // namespace plateir

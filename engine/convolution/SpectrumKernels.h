#pragma once

// Multiply-accumulate of two spectra in PFFFT's unordered ("z-domain") layout of a real transform:
// groups of 8 floats, four real parts then four imaginary parts, except that the first group's
// lane 0 carries the purely real DC and Nyquist bins. The convolvers spend most of their time
// here, so the widest kernel the CPU offers is chosen once at run time: AVX2 with FMA where
// present, SSE (every x86-64 CPU) otherwise. Results differ from PFFFT's own routine by float
// rounding only (FMA rounds once where PFFFT rounds twice).
namespace SpectrumKernels
{
enum class Kind
{
    sse,
    avx2
};

// acc[i] += scale * (a * b) over the floats [begin, end) of the spectra; begin and end are
// multiples of 16 (two groups), so a long product can be done a slice at a time. All three
// buffers are 32-byte aligned.
using MultiplyAccumulate = void (*)(const float* a, const float* b, float* acc, int begin, int end,
                                    float scale);

void multiplyAccumulateSse(const float* a, const float* b, float* acc, int begin, int end,
                           float scale) noexcept;
void multiplyAccumulateAvx2(const float* a, const float* b, float* acc, int begin, int end,
                            float scale) noexcept;

// The long partitions' spectra are kept in the paired layout instead: each run of 16 floats holds
// the 8 real parts of its two groups, then their 8 imaginary parts, so that the products need no
// shuffles. DC sits at float 0 and Nyquist at float 8. The conversion swaps the middle quarters of
// each run of 16, so it is its own inverse.
void swapPairedLayout(float* spectrum, int floats) noexcept;
// The same conversion into another buffer: one pass where a copy and a swap would take two.
void copySwappingPairedLayout(const float* from, float* to, int floats) noexcept;

// acc[i] += a * b over the floats [begin, end) of spectra in the paired layout; begin and end are
// multiples of 16. With no scale and no shuffle, each complex product is four fused
// multiply-adds into the accumulator. (Scaling by a power of two is exact, so the caller folds
// the transform's normalisation into one of the spectra.)
using MultiplyAccumulatePaired = void (*)(const float* a, const float* b, float* acc, int begin, int end);

void multiplyAccumulatePairedSse(const float* a, const float* b, float* acc, int begin, int end) noexcept;
void multiplyAccumulatePairedAvx2(const float* a, const float* b, float* acc, int begin, int end) noexcept;

bool cpuHasAvx2() noexcept;

// The kernel the convolvers call. Chosen from the CPU at start-up; tests may force one kind
// (never while audio runs).
MultiplyAccumulate active() noexcept;
MultiplyAccumulatePaired activePaired() noexcept;
Kind activeKind() noexcept;
void force(Kind kind) noexcept;
void chooseFromCpu() noexcept;

inline void multiplyAccumulate(const float* a, const float* b, float* acc, int begin, int end,
                               float scale) noexcept
{
    active()(a, b, acc, begin, end, scale);
}

inline void multiplyAccumulatePaired(const float* a, const float* b, float* acc, int begin, int end) noexcept
{
    activePaired()(a, b, acc, begin, end);
}
} // namespace SpectrumKernels

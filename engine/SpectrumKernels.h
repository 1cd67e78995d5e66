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

bool cpuHasAvx2() noexcept;

// The kernel the convolvers call. Chosen from the CPU at start-up; tests may force one kind
// (never while audio runs).
MultiplyAccumulate active() noexcept;
Kind activeKind() noexcept;
void force(Kind kind) noexcept;
void chooseFromCpu() noexcept;

inline void multiplyAccumulate(const float* a, const float* b, float* acc, int begin, int end,
                               float scale) noexcept
{
    active()(a, b, acc, begin, end, scale);
}
} // namespace SpectrumKernels

#pragma once

#include <cstring>
#include <memory>
#include <new>

#include <pffft.h>

#include "ConvolutionBlock.h"
#include "SpectrumKernels.h"
#include "ZeroedMemory.h"

// What the convolver and its long-partition segment share: the owned PFFFT set-up, their aligned
// buffers, the IR spectra's layout, and the taps of a partition that holds none.
namespace NonUniformDetail
{
struct SetupDeleter
{
    void operator()(PFFFT_Setup* s) const noexcept { pffft_destroy_setup(s); }
};
using Setup = std::unique_ptr<PFFFT_Setup, SetupDeleter>;
using ZeroedMemory::allocateFloats;
using ZeroedMemory::Floats;
using ZeroedMemory::mapZeroedPages;
using ZeroedMemory::zero;

inline Setup makeSetup(int size)
{
    Setup setup(pffft_new_setup(size, PFFFT_REAL));
    if (setup == nullptr)
        throw std::bad_alloc();
    return setup;
}

// An IR spectrum as the products take it: in the paired layout, with the inverse transform's
// normalisation (a power of two, so exactly) folded in.
// One pass: each run of 16 has its middle quarters swapped (SpectrumKernels::swapPairedLayout)
// and is scaled as it goes.
inline void toPairedAndNormalised(float* spectrum, int floats) noexcept
{
    const float factor = 1.0f / (float)floats;
    for (int i = 0; i < floats; i += 16)
    {
        float run[16];
        for (int k = 0; k < 4; ++k)
        {
            run[k] = spectrum[i + k] * factor;
            run[4 + k] = spectrum[i + 8 + k] * factor;
            run[8 + k] = spectrum[i + 4 + k] * factor;
            run[12 + k] = spectrum[i + 12 + k] * factor;
        }
        std::memcpy(spectrum + i, run, sizeof(run));
    }
}

// Taps of a partition that holds none.
alignas(64) inline const float silentPartition[convolutionBlockSize] = {};
} // namespace NonUniformDetail

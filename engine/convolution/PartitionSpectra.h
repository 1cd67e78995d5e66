#pragma once

#include <cstring>
#include <memory>
#include <new>

#include <pffft.h>

#include "ConvolutionBlock.h"
#include "SpectrumKernels.h"
#include "ZeroedMemory.h"

// What the convolver and its long-partition segment share: the PFFFT set-ups, their aligned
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

// One set-up per transform size for the whole process: a set-up is only read by the transforms, so
// every convolver of every instance can use the same one, and one more instance does not compute
// the twiddles again (about 0.4 ms for the sizes a tail pair uses). Made on first use, on the
// constructing thread, and kept until the library is unloaded.
template <int Size> PFFFT_Setup* sharedSetupOfSize()
{
    static const Setup setup = makeSetup(Size);
    return setup.get();
}

// The convolvers' sizes: 1024 (512-tap blocks) and 16384 (8192-tap long partitions); any other
// size is made for its caller alone, held in `owned`.
inline PFFFT_Setup* sharedSetup(int size, Setup& owned)
{
    switch (size)
    {
    case 1024:
        return sharedSetupOfSize<1024>();
    case 16384:
        return sharedSetupOfSize<16384>();
    default:
        owned = makeSetup(size);
        return owned.get();
    }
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

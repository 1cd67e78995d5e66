#pragma once

#include <cstddef>

#include "PartitionSpectra.h"

namespace NonUniformDetail
{
// The spectra of a long-partition segment's latest input periods, one per partition, newest first:
// the products of partition j read the spectrum of age j.
class InputSpectrumRing
{
  public:
    InputSpectrumRing(int partitionCount, size_t floatsEach)
        : count(partitionCount), each(floatsEach),
          spectra(allocateFloats(floatsEach * (size_t)partitionCount))
    {
    }

    float* at(int age) noexcept { return spectra.get() + each * (size_t)((newest + age) % count); }
    // The oldest entry becomes the newest, for the spectrum of the period just ended.
    void advance() noexcept { newest = (newest + count - 1) % count; }
    void restart() noexcept { newest = 0; }
    float* buffer() noexcept { return spectra.get(); }
    size_t floats() const noexcept { return each * (size_t)count; }

  private:
    const int count;
    const size_t each;
    Floats spectra;
    int newest = 0;
};
} // namespace NonUniformDetail

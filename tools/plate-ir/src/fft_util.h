#pragma once

#include <complex>
#include <memory>
#include <vector>

struct PFFFT_Setup;

namespace plateir
{

// Smallest size >= n that PFFFT's real transform accepts (2^a 3^b 5^c with a >= 5).
int fastFftSize(int n);

// Real FFT of a fixed size on PFFFT, for long zero-padded analysis transforms.
class RealFft
{
  public:
    explicit RealFft(int size);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    int size() const { return n; }

    // Bins 0 .. size/2 of the zero-padded signal.
    std::vector<std::complex<float>> forward(const std::vector<float>& signal);

    // Inverse of spectrum * gain (one real gain per bin), first `frames` samples, scaled back to the input
    // level.
    std::vector<float> inverseFiltered(const std::vector<std::complex<float>>& spectrum,
                                       const std::vector<float>& gain, size_t frames);

  private:
    struct Buffers;
    int n;
    PFFFT_Setup* setup;
    std::unique_ptr<Buffers> buffers;
};

} // namespace plateir

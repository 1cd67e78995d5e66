#pragma once

#include <vector>

// The Kaiser-windowed sinc low-pass behind every change of rate in the reverb: the IRs resampled
// from their files' rate to the rate the engine runs at, and the wet path's trip down to that rate
// and back up when the host runs at two or four times it. Linear interpolation or a bare
// decimation would fold the band above the new Nyquist frequency back into the audible band.
namespace BandLimited
{
// Stop-band attenuation of every kernel here, and the Kaiser window's shape for it.
constexpr double attenuationDb = 80.0;
double kaiserBeta(double attenuation) noexcept;

// Half the length, in samples of the rate the kernel runs at, that a low-pass needs for a
// transition band `transitionWidth` wide (cycles per sample) at the attenuation above.
double halfWidthFor(double transitionWidth) noexcept;

// The windowed sinc at t samples from its centre: a low-pass with its -6 dB point at `cutoff`
// cycles per sample and unity gain at DC, zero from |t| >= halfWidth on.
double kernel(double t, double cutoff, double halfWidth, double beta) noexcept;

// A linear-phase FIR low-pass of `length` taps centred at (length - 1) / 2, its taps scaled to
// sum to exactly 1.
std::vector<float> lowpassTaps(int length, double cutoff);

// Sum of a[i] * b[i]; several partial sums let the compiler keep them in vector registers.
float dotProduct(const float* a, const float* b, int n) noexcept;
} // namespace BandLimited

// Resamples one channel from one rate to another, as an ideal band-limited resampler would to
// within the stop-band attenuation: output sample n is the input read at n * speed - delay
// (speed = input rate / output rate), low-passed at the lower rate's Nyquist frequency. The
// kernels of all fractional positions are tabulated once per pair of rates: exactly, when the
// ratio of the rates reduces to at most maxExactPhases steps (every rate hosts use), otherwise
// at the nearest of maxExactPhases steps.
// Allocates in its constructor only; process() is pure and deterministic.
class IrResampler
{
  public:
    static constexpr int maxExactPhases = 4096;

    IrResampler(double inputRate, double outputRate, double delayInInputSamples);

    double speed() const noexcept { return inputRate / outputRate; }

    // Writes outLength samples; input beyond [0, inLength) counts as silence.
    void process(const float* in, int inLength, float* out, int outLength, float gain) const noexcept;

  private:
    struct Position
    {
        long long index;
        int phase;
    };
    Position positionOf(long long n) const noexcept;
    float outputAt(const float* in, int inLength, Position p) const noexcept;

    double inputRate, outputRate, delay;
    long long numerator = 0, denominator = 0; // speed as a reduced fraction, when exact
    long long delayNumerator = 0;             // delay in units of 1 / denominator, when exact
    int phases = 0;
    int taps = 0;             // per phase, even
    int firstOffset = 0;      // input offset of a row's first tap from the read position's index
    std::vector<float> table; // phases rows of taps
};

#pragma once

#include <vector>

namespace plateir
{

// One exponentially decaying cosine per channel: amp * exp(-decayRate t) * cos(angularFrequency t).
struct DecayingMode
{
    double angularFrequency; // rad/s, damped
    double decayRate;        // s^-1, amplitude
    double ampLeft;
    double ampRight;
};

struct StereoSignal
{
    std::vector<float> left;
    std::vector<float> right;
};

struct StftSynthesisOptions
{
    int fftSize = 4096;         // hop is a quarter of it
    int kernelHalfWidth = 4;    // bins either side of a mode's own bin, widened for fast-decaying modes
    double dropBelowDb = 100.0; // a mode stops once it has decayed this far under the typical mode
};

// Inverse-FFT additive synthesis: each frame's spectrum is built from the closed-form
// windowed spectrum of every mode, so a mode costs a few bins per hop instead of a
// recursion step per sample.
StereoSignal synthesiseStft(const std::vector<DecayingMode>& modes, int frames, double sampleRate,
                            const StftSynthesisOptions& options = {});

// Sample-by-sample reference of the same sum.
StereoSignal synthesiseDirect(const std::vector<DecayingMode>& modes, int frames, double sampleRate);

} // namespace plateir

#pragma once

#include "modal_synthesis.h"

#include <array>
#include <cstddef>
#include <vector>

namespace plateir
{

constexpr int octaveBandCount = 8;
const std::array<double, octaveBandCount>& octaveCentres(); // 62.5 Hz ... 8 kHz
constexpr int band500 = 3;
constexpr int band1k = 4;

// Zero-phase octave band (third-order Butterworth-shaped band-pass), power gain at f.
double octaveBandPowerGain(int band, double frequencyHz);

// Decay fit on an energy decay curve given in dB (0 dB at its start), sampled every dt seconds.
struct DecayFit
{
    double t30 = 0.0; // -5 to -35 dB, extrapolated to 60 dB; NaN when the curve does not get there
    double t20 = 0.0;
    double edt = 0.0; // 0 to -10 dB
};
DecayFit fitDecay(const std::vector<double>& edcDb, double dt);

struct BandMeasurement
{
    double centreHz = 0.0;
    DecayFit decay;
    double energyDb = 0.0;      // un-whitened band energy of both channels
    double arrivalMsLeft = 0.0; // first time the whitened band envelope reaches 25 % of its maximum
    double arrivalMsRight = 0.0;
    std::vector<float> edcDb; // whitened decay curve, one point per edcStepSeconds
};

struct IrMeasurement
{
    std::array<BandMeasurement, octaveBandCount> bands;
    double tMid = 0.0;
    double edtMid = 0.0;
    double tiltDbPerOctave = 0.0; // band-energy regression 250 Hz to 8 kHz
    double iaccEarly = 0.0;       // 0-80 ms
    double iaccLate = 0.0;        // 80 ms to the end
    double peakDbfs = 0.0;
    double energyDb = 0.0; // sum over both channels of x^2, in dB
};

constexpr double edcStepSeconds = 0.01;

// ISO 3382 style measurement of a stereo IR: pre-whitened by its 1/3-octave-smoothed
// spectrum, octave filtered, Schroeder-integrated over both channels.
IrMeasurement measureIr(const StereoSignal& ir, double sampleRate);

// Largest normalised cross-correlation within +-1 ms over [begin, end).
double interchannelCorrelation(const StereoSignal& ir, std::size_t begin, std::size_t end, double sampleRate);

// The same octave-band decay, predicted from the mode list instead of the samples:
// sum of each mode's whitened, band-weighted energy decaying as exp(-2 sigma t), cut at the file end.
struct BandPrediction
{
    DecayFit decay;
};
std::array<BandPrediction, octaveBandCount> predictBandDecays(const std::vector<DecayingMode>& modes,
                                                              double durationSeconds,
                                                              const std::vector<int>& bands);

double midBandT30(const std::array<BandPrediction, octaveBandCount>& prediction);

} // namespace plateir

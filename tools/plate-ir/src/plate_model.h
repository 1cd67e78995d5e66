#pragma once

#include "ir_catalogue.h"

#include <vector>

namespace plateir
{

constexpr double sampleRate = 48000.0;
constexpr double highestModeHz = 20000.0; // the band above adds modes nobody hears

// Position on the plate as fractions of its two side lengths.
struct PlatePoint
{
    double x;
    double y;
};

// Electrical voicing of the pickup amplifier, applied per mode as a real gain.
struct PickupVoicing
{
    double highPassHz;
    double tiltDbPerOctave; // relative to 1 kHz
    double bellGainDb;
    double bellHz;
    double bellWidthOctaves;
};

struct PlateDesign
{
    PlateId id;
    double lengthX;   // m
    double lengthY;   // m
    double thickness; // m
    double tension;   // N/m along each edge
    PlatePoint driver;
    double driverRadius; // m, contact radius of the exciter
    PlatePoint pickupLeft;
    PlatePoint pickupRight;
    double pickupRadius;      // m
    double intrinsicLossAt1k; // s^-1
    double intrinsicLossExponent;
    double padStrength; // s^-1, loss rate of a pad touching the plate
    PickupVoicing voicing;
};

const PlateDesign& plateDesign(PlateId plate);

// Derived mechanical constants of a design.
struct PlatePhysics
{
    double massPerArea;      // rho*h
    double bendingStiffness; // D
    double kappa;            // sqrt(D / rho h)
    double tensionSpeed;     // sqrt(T / rho h)
    double area;
    double coincidenceHz;
};

PlatePhysics physicsOf(const PlateDesign& design);

double angularFrequency(const PlatePhysics& physics, double wavenumber);
double wavenumberAt(const PlatePhysics& physics, double angularFrequency);
double groupVelocity(const PlatePhysics& physics, double frequencyHz);

// Image-source echo rate (echoes per second) at time t for waves around frequencyHz.
double imageSourceEchoRate(const PlateDesign& design, double frequencyHz, double seconds);

// Number of simply supported modes up to maxHz by the two-term Weyl law.
double weylModeCount(const PlateDesign& design, double maxHz);

struct PlateMode
{
    int m;
    int n;
    double wavenumber;   // rad/m
    double idealHz;      // undamped, of the ideal plate
    double frequencyHz;  // undamped, including the plate's small imperfections
    double couplingLeft; // driver-to-pickup modal gain (mobility, contact size, voicing)
    double couplingRight;
};

// Modes below highestModeHz, ascending in frequency. The variant picks a different
// imperfection pattern (another plate of the same build).
std::vector<PlateMode> plateModes(const PlateDesign& design, unsigned variant);

// Share of modes whose frequency is more than toleranceHz from the previous one: coinciding
// modes (a rational aspect ratio) sound like fewer, beating modes.
double distinctFrequencyFraction(std::vector<double> frequenciesHz, double toleranceHz);

// How the damping pad and the plate's own losses are set for one decay time.
struct LossSetting
{
    double intrinsicScale; // < 1 models a plate of better-than-standard steel for long times
    double padDistance;    // m
    double padStrength;    // s^-1
    double calibration;    // common factor on every loss rate, fitted to the measured decay
};

double intrinsicLoss(const PlateDesign& design, double frequencyHz);
double radiationLoss(const PlateDesign& design, double frequencyHz);
double padLoss(const PlateDesign& design, const LossSetting& setting, double frequencyHz, double wavenumber);
double decayRate(const PlateDesign& design, const LossSetting& setting, double frequencyHz,
                 double wavenumber);

// Closed-form pad placement for a mid-band T60 (before calibration).
LossSetting lossForDecayTime(const PlateDesign& design, double decaySeconds);

constexpr double midBandHz = 707.1067811865476; // centre of the 500 Hz and 1 kHz octaves

} // namespace plateir

/*
 * Models a thin rectangular steel plate: which modes it has, how strongly the driver and pickups
 * couple to them, and how fast they decay. physicsOf turns a design's dimensions and tension into
 * wave constants, and plateModes uses them to list modes up to highestModeHz. decayRate adds up
 * intrinsic, radiation and pad losses for a single mode. lossForDecayTime works the other way and
 * finds the setting that gives a wanted decay time at midBandHz, which is then passed back to
 * decayRate.
 */
#include "plate_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace plateir
{
namespace
{
constexpr double pi = 3.14159265358979323846;

constexpr double steelYoungsModulus = 200.0e9;
constexpr double steelDensity = 7850.0;
constexpr double steelPoisson = 0.30;
constexpr double airDensity = 1.21;
constexpr double airSoundSpeed = 343.0;
constexpr double intrinsicLossFloor = 0.05;   // s^-1, the slowest any mode of real steel decays
constexpr double imperfectionSpread = 0.0005; // relative frequency scatter of a real plate's modes
constexpr double minimumPadDistance = 0.002;

// Positions avoid 1/2, 1/3 and 1/4 of either side, and any fraction with a small
// denominator: there the driver or a pickup sits on the nodal lines of whole families of modes.
const PlateDesign designs[plateCount] = {
    // Black: large contacts and lossier steel give the dark tone.
    {PlateId::black,
     2.00,
     1.015,
     0.50e-3,
     700.0,
     {0.441, 0.553},
     12e-3,
     {0.226, 0.651},
     {0.742, 0.238},
     12e-3,
     1.6,
     1.0,
     12.0,
     {40.0, -3.0, 0.0, 350.0, 0.6}},
    // Drum: thin plate, a pad that mostly eats the bass, pickups close to the driver.
    {PlateId::drum,
     1.80,
     0.87,
     0.35e-3,
     900.0,
     {0.3917, 0.4613},
     8e-3,
     {0.2731, 0.6287},
     {0.5809, 0.2213},
     6e-3,
     1.8,
     0.6,
     35.0,
     {40.0, -2.5, 3.0, 350.0, 0.6}},
    // EMT: the classic studio plate.
    {PlateId::emt,
     2.00,
     0.985,
     0.50e-3,
     700.0,
     {0.437, 0.562},
     6e-3,
     {0.153, 0.724},
     {0.781, 0.197},
     4e-3,
     1.2,
     0.6,
     12.0,
     {40.0, -2.0, 0.0, 350.0, 0.6}},
    // Open Large: bigger and denser, slower build-up, unequal pickup distances.
    {PlateId::openLarge,
     2.80,
     1.43,
     0.60e-3,
     700.0,
     {0.3109, 0.5807},
     6e-3,
     {0.1213, 0.2411},
     {0.8693, 0.7907},
     4e-3,
     0.9,
     0.6,
     8.0,
     {40.0, -2.0, 0.0, 350.0, 0.6}},
    // Stretched - Black: Black's voicing on a longer plate under high tension (membrane-like bass).
    {PlateId::stretchedBlack,
     2.60,
     0.97,
     0.50e-3,
     4000.0,
     {0.433, 0.571},
     12e-3,
     {0.1903, 0.6607},
     {0.7393, 0.2089},
     12e-3,
     1.6,
     1.0,
     12.0,
     {40.0, -3.0, 0.0, 350.0, 0.6}},
};

std::uint64_t splitMix(std::uint64_t& state)
{
    // One splitmix64 step: the state moves on by a constant, wrapping modulo 2^64, and the result
    // is a mixed copy of it.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double uniformSymmetric(std::uint64_t& state)
{
    // The top 53 bits fill a double's precision exactly. The result runs from -1 for zero bits to
    // just below 1.
    return (double)(splitMix(state) >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

// Average of a mode over a circular contact: 2 J1(x) / x.
double contactAverage(double wavenumber, double radius)
{
    const double x = wavenumber * radius;
    // The limit for a point contact, which also avoids 0 / 0.
    if (x < 1e-6)
        return 1.0;
    return 2.0 * std::cyl_bessel_j(1.0, x) / x;
}

double modeShape(const PlateDesign& design, int m, int n, PlatePoint p)
{
    // Points are fractions of the side lengths. The leading factor makes the squared shape
    // integrate to 1 over the plate, so plateModes can use the mass per area as modal mass. At x =
    // 0.5 the mode m = 2 gives sin(pi) = 0 and cannot be driven or picked up there.
    return 2.0 / std::sqrt(design.lengthX * design.lengthY) * std::sin(m * pi * p.x) * std::sin(n * pi * p.y);
}

double voicingGain(const PickupVoicing& voicing, double frequencyHz)
{
    const double ratio = frequencyHz / voicing.highPassHz;
    // Magnitude of a second-order Butterworth high-pass: 0.707, or -3 dB, at the corner frequency.
    const double highPass = ratio * ratio / std::sqrt(1.0 + ratio * ratio * ratio * ratio);
    const double octavesFrom1k = std::log2(frequencyHz / 1000.0);
    const double bellOctaves = std::log2(frequencyHz / voicing.bellHz) / voicing.bellWidthOctaves;
    // The bell's dB gain is halved at half its width on either side, so bellWidthOctaves is the
    // full width at half gain.
    const double bellDb = voicing.bellGainDb * std::exp(-4.0 * std::log(2.0) * bellOctaves * bellOctaves);
    // The tilt pivots at 1 kHz: -3 dB per octave means -6 dB at 4 kHz and +3 dB at 500 Hz.
    return highPass * std::pow(10.0, (voicing.tiltDbPerOctave * octavesFrom1k + bellDb) / 20.0);
}

// Maidanik's radiation efficiency of a baffled plate below coincidence (edge and corner modes).
double radiationEfficiency(const PlateDesign& design, double frequencyHz)
{
    const auto physics = physicsOf(design);
    // The cap keeps the logarithm and the divisions by 1 - alpha^2 finite at and above
    // coincidence.
    const double alpha = std::sqrt(std::min(frequencyHz / physics.coincidenceHz, 0.999));
    const double a2 = alpha * alpha;
    const double criticalWavelength = airSoundSpeed / physics.coincidenceHz;
    const double perimeter = 2.0 * (design.lengthX + design.lengthY);
    const double edge = (1.0 / (4.0 * pi * pi)) *
                        ((1.0 - a2) * std::log((1.0 + alpha) / (1.0 - alpha)) + 2.0 * alpha) /
                        std::pow(1.0 - a2, 1.5);
    // Corner radiation applies below half the coincidence frequency. Its factor 1 - 2 * a2 reaches
    // zero there, so the curve has no step.
    const double corner = alpha < std::sqrt(0.5)
                              ? (4.0 / std::pow(pi, 4)) * (1.0 - 2.0 * a2) / (alpha * std::sqrt(1.0 - a2))
                              : 0.0;
    const double efficiency = perimeter * criticalWavelength / physics.area * edge +
                              criticalWavelength * criticalWavelength / physics.area * corner;
    return std::min(efficiency, 1.0);
}

// The pad absorbs the evanescent near field, which falls off with the out-of-plane
// wavenumber sqrt(k_b^2 - k_air^2) across the gap.
double nearFieldDecay(double bendingWavenumber, double frequencyHz)
{
    const double airWavenumber = 2.0 * pi * frequencyHz / airSoundSpeed;
    // Where the wavenumber in air is the larger one there is no evanescent field; the clamp then
    // gives 0 and the pad acts at full strength whatever its distance.
    return std::sqrt(std::max(bendingWavenumber * bendingWavenumber - airWavenumber * airWavenumber, 0.0));
}

} // namespace

const PlateDesign& plateDesign(PlateId plate)
{
    // Indexes the table by enum value, so the designs must stay in the order of PlateId.
    return designs[static_cast<int>(plate)];
}

PlatePhysics physicsOf(const PlateDesign& design)
{
    PlatePhysics p{};
    const double h = design.thickness;
    p.massPerArea = steelDensity * h;
    p.bendingStiffness = steelYoungsModulus * h * h * h / (12.0 * (1.0 - steelPoisson * steelPoisson));
    p.kappa = std::sqrt(p.bendingStiffness / p.massPerArea);
    p.tensionSpeed = std::sqrt(design.tension / p.massPerArea);
    p.area = design.lengthX * design.lengthY;
    // The frequency where bending waves, with tension ignored, travel as fast as sound in air. It
    // is inversely proportional to thickness; a 0.5 mm plate gives about 24.5 kHz.
    p.coincidenceHz =
        airSoundSpeed * airSoundSpeed / (2.0 * pi) * std::sqrt(p.massPerArea / p.bendingStiffness);
    return p;
}

double angularFrequency(const PlatePhysics& physics, double k)
{
    const double c2 = physics.tensionSpeed * physics.tensionSpeed;
    // Tension dominates at small k, where speed is constant like a membrane's; stiffness dominates
    // at large k, where frequency grows with k^2.
    return std::sqrt(c2 * k * k + physics.kappa * physics.kappa * k * k * k * k);
}

double wavenumberAt(const PlatePhysics& physics, double omega)
{
    const double c2 = physics.tensionSpeed * physics.tensionSpeed;
    const double k2 = physics.kappa * physics.kappa;
    // Inverse of angularFrequency: the positive root of kappa^2 k^4 + c^2 k^2 - omega^2 = 0, taken
    // as a quadratic in k^2.
    return std::sqrt((-c2 + std::sqrt(c2 * c2 + 4.0 * k2 * omega * omega)) / (2.0 * k2));
}

double groupVelocity(const PlatePhysics& physics, double frequencyHz)
{
    const double omega = 2.0 * pi * frequencyHz;
    const double k = wavenumberAt(physics, omega);
    const double c2 = physics.tensionSpeed * physics.tensionSpeed;
    // Derivative of angularFrequency with respect to k.
    return (c2 * k + 2.0 * physics.kappa * physics.kappa * k * k * k) / omega;
}

double imageSourceEchoRate(const PlateDesign& design, double frequencyHz, double seconds)
{
    const auto physics = physicsOf(design);
    const double cg = groupVelocity(physics, frequencyHz);
    // Image sources have a density of one per plate area, so pi (cg t)^2 / area of them have been
    // heard by time t. This is the time derivative of that count.
    return 2.0 * pi * cg * cg * seconds / physics.area;
}

double weylModeCount(const PlateDesign& design, double maxHz)
{
    const auto physics = physicsOf(design);
    const double k = wavenumberAt(physics, 2.0 * pi * maxHz);
    // The area term counts modes as if the edges did not matter; the perimeter term takes off
    // those that the fixed edges rule out.
    return physics.area * k * k / (4.0 * pi) - (design.lengthX + design.lengthY) * k / (2.0 * pi);
}

std::vector<PlateMode> plateModes(const PlateDesign& design, unsigned variant)
{
    const auto physics = physicsOf(design);
    const double maxWavenumber = wavenumberAt(physics, 2.0 * pi * highestModeHz);
    // The seed depends on plate and variant alone, so files that differ only in decay time share
    // the same mode frequencies.
    std::uint64_t rng = 0x5EED0000ull + 977ull * (std::uint64_t)design.id + 7919ull * variant;

    std::vector<PlateMode> modes;
    for (int m = 1; m * pi / design.lengthX < maxWavenumber; ++m)
    {
        const double kx = m * pi / design.lengthX;
        for (int n = 1;; ++n)
        {
            const double ky = n * pi / design.lengthY;
            const double k = std::sqrt(kx * kx + ky * ky);
            // k grows with n, so no later n can fit either.
            if (k >= maxWavenumber)
                break;
            const double idealHz = angularFrequency(physics, k) / (2.0 * pi);
            PlateMode mode{};
            mode.m = m;
            mode.n = n;
            mode.wavenumber = k;
            mode.idealHz = idealHz;
            // Moves an ideal 1000 Hz to somewhere between 999.5 and 1000.5 Hz. One random number
            // is drawn per mode in loop order, so changing the loops or their limit reassigns the
            // scatter of the modes that follow.
            mode.frequencyHz = idealHz * (1.0 + imperfectionSpread * uniformSymmetric(rng));
            const double contacts = contactAverage(k, design.driverRadius) / physics.massPerArea;
            // Voicing is taken at the ideal frequency, so the random scatter leaves the gains
            // alone.
            const double drive =
                modeShape(design, m, n, design.driver) * contacts * voicingGain(design.voicing, idealHz);
            mode.couplingLeft =
                drive * modeShape(design, m, n, design.pickupLeft) * contactAverage(k, design.pickupRadius);
            mode.couplingRight =
                drive * modeShape(design, m, n, design.pickupRight) * contactAverage(k, design.pickupRadius);
            modes.push_back(mode);
        }
    }
    std::sort(modes.begin(), modes.end(),
              [](const PlateMode& a, const PlateMode& b) { return a.frequencyHz < b.frequencyHz; });
    return modes;
}

double distinctFrequencyFraction(std::vector<double> frequenciesHz, double toleranceHz)
{
    if (frequenciesHz.empty())
        return 1.0;
    std::sort(frequenciesHz.begin(), frequenciesHz.end());
    size_t distinct = 1;
    // Compares neighbours, not cluster starts: 100, 100.5 and 101 Hz with a tolerance of 0.6 Hz
    // form one chain and count as a single frequency, giving 1/3.
    for (size_t i = 1; i < frequenciesHz.size(); ++i)
        if (frequenciesHz[i] - frequenciesHz[i - 1] > toleranceHz)
            ++distinct;
    return (double)distinct / (double)frequenciesHz.size();
}

double intrinsicLoss(const PlateDesign& design, double frequencyHz)
{
    return intrinsicLossFloor +
           design.intrinsicLossAt1k * std::pow(frequencyHz / 1000.0, design.intrinsicLossExponent);
}

double radiationLoss(const PlateDesign& design, double frequencyHz)
{
    const double airLoad = airDensity * airSoundSpeed / physicsOf(design).massPerArea;
    return 2.0 * airLoad * radiationEfficiency(design, frequencyHz); // both faces radiate
}

double padLoss(const PlateDesign&, const LossSetting& setting, double frequencyHz, double wavenumber)
{
    // At zero distance the loss equals padStrength; it shrinks exponentially with the gap, faster
    // for modes with a steeper near field.
    return setting.padStrength *
           std::exp(-2.0 * setting.padDistance * nearFieldDecay(wavenumber, frequencyHz));
}

double decayRate(const PlateDesign& design, const LossSetting& setting, double frequencyHz, double wavenumber)
{
    const double rate = setting.intrinsicScale * intrinsicLoss(design, frequencyHz) +
                        radiationLoss(design, frequencyHz) +
                        padLoss(design, setting, frequencyHz, wavenumber);
    // Calibration scales the three losses together, which shortens or lengthens the decay without
    // changing its shape over frequency.
    return setting.calibration * rate;
}

LossSetting lossForDecayTime(const PlateDesign& design, double decaySeconds)
{
    const auto physics = physicsOf(design);
    // A 60 dB drop is an amplitude factor of 1000, whose logarithm is 3 ln 10 = 6.91. A decay time
    // of 2 s therefore needs a rate of 3.45 per second.
    const double target = 3.0 * std::log(10.0) / decaySeconds;
    const double intrinsic = intrinsicLoss(design, midBandHz);
    const double radiation = radiationLoss(design, midBandHz);
    const double gamma = nearFieldDecay(wavenumberAt(physics, 2.0 * pi * midBandHz), midBandHz);

    LossSetting setting{};
    setting.calibration = 1.0;
    // Long times need a plate that loses less on its own than standard sheet steel does.
    setting.intrinsicScale = std::clamp((0.8 * target - radiation) / intrinsic, 0.0, 1.0);
    // The floor keeps the logarithm below finite when no pad loss is called for.
    const double padNeeded = std::max(target - setting.intrinsicScale * intrinsic - radiation, 1e-3);
    setting.padStrength = design.padStrength;
    // Solves padLoss for the distance: with a strength of 40, a need of 2 and a gamma of 50 per
    // metre, ln(20) / 100 gives 0.030 m.
    setting.padDistance = std::log(setting.padStrength / padNeeded) / (2.0 * gamma);
    if (setting.padDistance < minimumPadDistance)
    {
        // The distance comes out too small, or negative, when the pad must supply nearly its full
        // strength or more. It is then held at the minimum and the strength raised, so the loss at
        // mid band still equals padNeeded.
        setting.padDistance = minimumPadDistance;
        setting.padStrength = padNeeded * std::exp(2.0 * gamma * minimumPadDistance);
    }
    return setting;
}

} // namespace plateir

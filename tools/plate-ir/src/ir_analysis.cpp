/*
 * Measures octave-band decay, arrival, level and channel correlation of a stereo impulse response,
 * and predicts the same decay figures from a list of modes. measureIr() filters both channels in
 * the frequency domain, turns each whitened band into a backward-integrated energy curve and hands
 * it to fitDecay(). predictBandDecays() builds its curve analytically from mode energies, with the
 * same band weights, smoothing width and whitening range, and ends in the same fitDecay(), which
 * keeps the two sets of results comparable. Decay figures are NaN where a curve does not cover the
 * fitted range.
 */
#include "ir_analysis.h"

#include "fft_util.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>

namespace plateir
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double thirdOctaveHalfWidth = 1.122462048309373; // 2^(1/6)
constexpr double bandQ = 1.4142135623730951;               // octave band: 1 / (2^0.5 - 2^-0.5)
constexpr int bandOrder = 3;
constexpr double earlyLateSplitSeconds = 0.080;
constexpr double arrivalFraction = 0.25;
constexpr double envelopeSmoothingSeconds = 0.0005;
constexpr double fitStepSeconds = 0.001;
constexpr double filterPaddingSeconds = 0.5; // room for the zero-phase filters' ringing before wrapping
// Whitening lifts no part of the spectrum by more than this above the band's own level:
// otherwise the dither floor of a dark plate's top octave, lifted by 90 dB, would set its decay.
constexpr double whiteningRangePower = 1e-6;
constexpr double stationaryFloorRatio =
    1.41;                                // 1.5 dB: less decay than that over a tenth of the file is a floor
constexpr double endGuardSeconds = 0.06; // the end fade is no part of the decay

// Highest power between the band's edges, fc / sqrt(2) and fc * sqrt(2), so about 707 to 1414 Hz
// for the 1 kHz band. It returns 0 when no listed frequency falls inside, and the whitening floor
// derived from it is then 0 as well.
double passbandPeak(int band, const std::vector<double>& frequencies, const std::vector<double>& power)
{
    const double fc = octaveCentres()[(size_t)band];
    double peak = 0.0;
    for (size_t i = 0; i < frequencies.size(); ++i)
        if (frequencies[i] >= fc / 1.4142135623730951 && frequencies[i] <= fc * 1.4142135623730951)
            peak = std::max(peak, power[i]);
    return peak;
}

struct LinearFit
{
    double slope;
    double intercept;
};

// Ordinary regression on centred values. x must not be empty, since the means divide by its size;
// identical x values give slope 0 instead of a division by zero.
LinearFit leastSquares(const std::vector<double>& x, const std::vector<double>& y)
{
    const double n = (double)x.size();
    const double mx = std::accumulate(x.begin(), x.end(), 0.0) / n;
    const double my = std::accumulate(y.begin(), y.end(), 0.0) / n;
    double sxy = 0.0, sxx = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    const double slope = sxx > 0.0 ? sxy / sxx : 0.0;
    return {slope, my - slope * mx};
}

// Fits a line to the part of the curve between two levels and extends its slope to 60 dB: -20 dB
// per second gives 3 s. With fromStart the fit begins at index 0 whatever fromDb says.
double slopeToSixtyDb(const std::vector<double>& edcDb, double dt, double fromDb, double toDb, bool fromStart)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    size_t first = 0;
    if (!fromStart)
    {
        while (first < edcDb.size() && edcDb[first] > fromDb)
            ++first;
    }
    size_t last = first;
    while (last < edcDb.size() && edcDb[last] > toDb)
        ++last;
    // The curve must really reach toDb, and the fit needs at least three points; otherwise there
    // is no decay time to report.
    if (last >= edcDb.size() || last < first + 2)
        return nan;
    std::vector<double> t, level;
    for (size_t i = first; i <= last; ++i)
    {
        t.push_back((double)i * dt);
        level.push_back(edcDb[i]);
    }
    const auto fit = leastSquares(t, level);
    return fit.slope < 0.0 ? -60.0 / fit.slope : nan;
}

// Mean power over the 1/3 octave around every bin: the spectrum the IR is whitened by.
std::vector<double> thirdOctaveSmoothed(const std::vector<double>& power)
{
    const size_t bins = power.size();
    // prefix[k] holds the sum of all bins below k, so the mean over any range costs one
    // subtraction however wide the range is.
    std::vector<double> prefix(bins + 1, 0.0);
    for (size_t k = 0; k < bins; ++k)
        prefix[k + 1] = prefix[k] + power[k];
    std::vector<double> smoothed(bins);
    const double peak = *std::max_element(power.begin(), power.end());
    for (size_t k = 0; k < bins; ++k)
    {
        // Bin 0 uses the range of bin 1, as a range proportional to frequency would have no width
        // there. For k = 100 the range is bins 89 to 113, a mean over 25 bins.
        const size_t lo = (size_t)std::floor((double)std::max<size_t>(k, 1) / thirdOctaveHalfWidth);
        const size_t hi =
            std::min(bins - 1, (size_t)std::ceil((double)std::max<size_t>(k, 1) * thirdOctaveHalfWidth));
        // The lower limit, 150 dB under the peak, keeps empty regions from becoming zero divisors
        // when the spectrum has any energy.
        smoothed[k] = std::max((prefix[hi + 1] - prefix[lo]) / (double)(hi + 1 - lo), peak * 1e-15);
    }
    return smoothed;
}

// Finds the first sample at which a short moving mean of the signal's power reaches the arrival
// threshold, and returns its time in milliseconds. y must not be empty, because the peak is read
// through max_element.
double firstArrivalMs(const std::vector<float>& y, double sampleRate)
{
    const size_t window = std::max<size_t>(1, (size_t)(envelopeSmoothingSeconds * sampleRate));
    std::vector<double> envelope(y.size(), 0.0);
    double running = 0.0;
    for (size_t n = 0; n < y.size(); ++n)
    {
        running += (double)y[n] * y[n];
        if (n >= window)
            running -= (double)y[n - window] * y[n - window];
        // The mean of the last `window` samples is stored half a window earlier, which centres it
        // on its samples. At 48 kHz the window is 24 samples, so the value computed at n = 100
        // goes to index 88.
        envelope[n - std::min(n, window / 2)] = running / (double)window;
    }
    const double peak = *std::max_element(envelope.begin(), envelope.end());
    // arrivalFraction is an amplitude ratio while the envelope is power, hence the square: 0.25 in
    // amplitude is 0.0625 of the peak power.
    const double threshold = peak * arrivalFraction * arrivalFraction;
    for (size_t n = 0; n < envelope.size(); ++n)
        if (envelope[n] >= threshold)
            return 1000.0 * (double)n / sampleRate;
    return std::numeric_limits<double>::quiet_NaN();
}

// Power of a stationary floor (dither) under the tail, or 0 while the tail is still decaying:
// the last tenth of the file (before its end fade) is compared with the tenth before it.
double stationaryFloorPower(const std::vector<double>& energy, size_t guard)
{
    const size_t end = energy.size() > guard ? energy.size() - guard : energy.size();
    const size_t segment = end / 10;
    // With fewer than ten usable samples there is no tenth to compare, so no floor is reported.
    if (segment == 0)
        return 0.0;
    double last = 0.0, previous = 0.0;
    for (size_t n = end - segment; n < end; ++n)
        last += energy[n];
    for (size_t n = end - 2 * segment; n < end - segment; ++n)
        previous += energy[n];
    // A decaying tail has clearly more energy in the earlier tenth. For sums of 130 and 100 the
    // ratio 1.3 is below 1.41 and the later tenth's mean power is returned; for 200 and 100 the
    // result is 0.
    return previous < last * stationaryFloorRatio ? last / (double)segment : 0.0;
}

// Schroeder backward integration of both channels, with the stationary floor subtracted
// (ISO 3382's noise compensation), sampled every `step` samples in dB re its start.
std::vector<double> schroederDb(const std::vector<float>& left, const std::vector<float>& right, size_t step,
                                size_t guard)
{
    std::vector<double> energy(left.size());
    for (size_t n = 0; n < left.size(); ++n)
        energy[n] = (double)left[n] * left[n] + (double)right[n] * right[n];
    const double floorPower = stationaryFloorPower(energy, guard);
    // When a floor is subtracted, integration stops before the end fade: faded samples lie below
    // the floor, and subtracting the full floor from them would pull the sum down.
    const size_t end = floorPower > 0.0 ? energy.size() - guard : energy.size();
    std::vector<double> remaining(end + 1, 0.0);
    // Runs from the last sample to the first, so each entry adds one sample to the energy that
    // follows it. The test decrements the unsigned index after comparing, which lets the loop end
    // after index 0.
    for (size_t n = end; n-- > 0;)
        remaining[n] = remaining[n + 1] + energy[n] - floorPower;
    std::vector<double> db;
    // The subtraction can leave small negative remainders near the end; the limit turns them into
    // -300 dB instead of the logarithm of a negative number. step must be at least 1 for the loop
    // to advance.
    for (size_t n = 0; n < end; n += step)
        db.push_back(10.0 * std::log10(std::max(remaining[n] / remaining[0], 1e-30)));
    return db;
}

std::vector<float> decimate(const std::vector<double>& curve, size_t factor)
{
    std::vector<float> out;
    for (size_t i = 0; i < curve.size(); i += factor)
        out.push_back((float)curve[i]);
    return out;
}

} // namespace

const std::array<double, octaveBandCount>& octaveCentres()
{
    static const std::array<double, octaveBandCount> centres{62.5,   125.0,  250.0,  500.0,
                                                             1000.0, 2000.0, 4000.0, 8000.0};
    return centres;
}

// Depends only on the ratio of frequency to centre, and is symmetric on a logarithmic axis. At fc
// * sqrt(2) x is 1 and the gain 0.5, or -3 dB; at 2 fc x * x is 4.5 and the gain 1 / 92.125, about
// -19.6 dB. Zero and negative frequencies return early because fc / frequencyHz has no use there.
double octaveBandPowerGain(int band, double frequencyHz)
{
    if (frequencyHz <= 0.0)
        return 0.0;
    const double fc = octaveCentres()[(size_t)band];
    const double x = bandQ * (frequencyHz / fc - fc / frequencyHz);
    return 1.0 / (1.0 + std::pow(x * x, bandOrder));
}

// The three fits are independent: a curve that ends at -30 dB has a T20 and an EDT, but its T30 is
// NaN. Starting at -5 dB keeps the first steep drop out of T30 and T20, while EDT is meant to
// include it.
DecayFit fitDecay(const std::vector<double>& edcDb, double dt)
{
    DecayFit fit;
    fit.t30 = slopeToSixtyDb(edcDb, dt, -5.0, -35.0, false);
    fit.t20 = slopeToSixtyDb(edcDb, dt, -5.0, -25.0, false);
    fit.edt = slopeToSixtyDb(edcDb, dt, 0.0, -10.0, true);
    return fit;
}

double interchannelCorrelation(const StereoSignal& ir, size_t begin, size_t end, double sampleRate)
{
    const int maxLag = (int)std::lround(0.001 * sampleRate);
    // Only end is clamped. A begin at or past it leaves both energies at 0, and the function
    // returns 0.
    end = std::min(end, ir.left.size());
    double energyLeft = 0.0, energyRight = 0.0;
    for (size_t n = begin; n < end; ++n)
    {
        energyLeft += (double)ir.left[n] * ir.left[n];
        energyRight += (double)ir.right[n] * ir.right[n];
    }
    if (energyLeft <= 0.0 || energyRight <= 0.0)
        return 0.0;
    double best = 0.0;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (size_t n = begin; n < end; ++n)
        {
            // The left window stays fixed while the right one slides, and it may read samples
            // outside [begin, end) as long as they exist in the file. At 48 kHz the lag runs from
            // -48 to 48 samples.
            const long m = (long)n + lag;
            if (m >= 0 && m < (long)ir.right.size())
                sum += (double)ir.left[n] * ir.right[(size_t)m];
        }
        // The absolute value makes a polarity-inverted match count as much as an upright one.
        best = std::max(best, std::abs(sum));
    }
    return best / std::sqrt(energyLeft * energyRight);
}

// Both channels must have the same length, as the left one sets the frame count for both. Each
// channel is transformed once, and every band is then cut from those two spectra.
IrMeasurement measureIr(const StereoSignal& ir, double sampleRate)
{
    IrMeasurement result;
    const size_t frames = ir.left.size();
    const int fftSize = fastFftSize((int)frames + (int)(filterPaddingSeconds * sampleRate));
    RealFft fft(fftSize);
    const auto spectrumLeft = fft.forward(ir.left);
    const auto spectrumRight = fft.forward(ir.right);
    const int bins = fftSize / 2 + 1;

    std::vector<double> power((size_t)bins);
    // One averaged spectrum whitens both channels, so they get identical gains and their level
    // difference survives into the summed decay curve.
    for (int k = 0; k < bins; ++k)
        power[(size_t)k] = 0.5 * (std::norm(spectrumLeft[(size_t)k]) + std::norm(spectrumRight[(size_t)k]));
    const auto smoothed = thirdOctaveSmoothed(power);

    std::vector<double> binFrequencies((size_t)bins);
    for (int k = 0; k < bins; ++k)
        binFrequencies[(size_t)k] = (double)k * sampleRate / fftSize;

    const size_t fitStep = (size_t)std::lround(fitStepSeconds * sampleRate);
    // The fit works on points 1 ms apart and the stored curve on points 10 ms apart, so every
    // tenth point is kept.
    const size_t plotFactor = (size_t)std::lround(edcStepSeconds / fitStepSeconds);
    for (int b = 0; b < octaveBandCount; ++b)
    {
        auto& band = result.bands[(size_t)b];
        band.centreHz = octaveCentres()[(size_t)b];
        std::vector<float> gain((size_t)bins);
        double bandEnergy = 0.0;
        const double whiteningFloor = whiteningRangePower * passbandPeak(b, binFrequencies, smoothed);
        for (int k = 0; k < bins; ++k)
        {
            const double h2 = octaveBandPowerGain(b, binFrequencies[(size_t)k]);
            // The square root turns a power ratio into the amplitude gain inverseFiltered()
            // expects. The whitening floor caps the lift at 60 dB above what the band's strongest
            // smoothed bin gets.
            gain[(size_t)k] = (float)std::sqrt(h2 / std::max(smoothed[(size_t)k], whiteningFloor));
            // Uses the raw power, not the whitened one, because whitening would level out the
            // differences between bands that the tilt measures.
            bandEnergy += h2 * power[(size_t)k];
        }
        band.energyDb = 10.0 * std::log10(std::max(bandEnergy, 1e-300));
        const auto left = fft.inverseFiltered(spectrumLeft, gain, frames);
        const auto right = fft.inverseFiltered(spectrumRight, gain, frames);
        const auto edc = schroederDb(left, right, fitStep, (size_t)(endGuardSeconds * sampleRate));
        band.decay = fitDecay(edc, fitStepSeconds);
        band.edcDb = decimate(edc, plotFactor);
        // Arrivals are read before whitening: its sharp spectral corrections ring ahead of the wavefront.
        std::vector<float> bandOnly((size_t)bins);
        for (int k = 0; k < bins; ++k)
            bandOnly[(size_t)k] = (float)std::sqrt(octaveBandPowerGain(b, binFrequencies[(size_t)k]));
        band.arrivalMsLeft = firstArrivalMs(fft.inverseFiltered(spectrumLeft, bandOnly, frames), sampleRate);
        band.arrivalMsRight =
            firstArrivalMs(fft.inverseFiltered(spectrumRight, bandOnly, frames), sampleRate);
    }

    // A NaN in either band makes the mean NaN, so a missing fit is not hidden by the other band.
    result.tMid = 0.5 * (result.bands[band500].decay.t30 + result.bands[band1k].decay.t30);
    result.edtMid = 0.5 * (result.bands[band500].decay.edt + result.bands[band1k].decay.edt);
    std::vector<double> octaves, energies;
    for (int b = 2; b < octaveBandCount; ++b)
    {
        // The abscissa is in octaves from 1 kHz, -2 for 250 Hz up to 3 for 8 kHz, which makes the
        // slope dB per octave. Offsets shared by all bands, such as the transform's length factor,
        // cancel in it.
        octaves.push_back(std::log2(octaveCentres()[(size_t)b] / 1000.0));
        energies.push_back(result.bands[(size_t)b].energyDb);
    }
    result.tiltDbPerOctave = leastSquares(octaves, energies).slope;

    const size_t split = (size_t)std::lround(earlyLateSplitSeconds * sampleRate);
    result.iaccEarly = interchannelCorrelation(ir, 0, split, sampleRate);
    result.iaccLate = interchannelCorrelation(ir, split, frames, sampleRate);

    double peak = 0.0, energy = 0.0;
    for (size_t n = 0; n < frames; ++n)
    {
        peak = std::max({peak, (double)std::abs(ir.left[n]), (double)std::abs(ir.right[n])});
        energy += (double)ir.left[n] * ir.left[n] + (double)ir.right[n] * ir.right[n];
    }
    result.peakDbfs = 20.0 * std::log10(std::max(peak, 1e-30));
    result.energyDb = 10.0 * std::log10(std::max(energy, 1e-300));
    return result;
}

// Expects positive decay rates, since they are divided by and their logarithm is taken. Bands not
// listed in `bands` keep the default figures of 0, not NaN.
std::array<BandPrediction, octaveBandCount> predictBandDecays(const std::vector<DecayingMode>& modes,
                                                              double durationSeconds,
                                                              const std::vector<int>& bands)
{
    // Energy per mode and the analytic counterpart of the whitening spectrum.
    struct ModeEnergy
    {
        double frequency;
        double decayRate;
        double energy;
    };
    std::vector<ModeEnergy> energies;
    energies.reserve(modes.size());
    // A mode's squared envelope decays at twice its rate and an oscillation averages half its peak
    // power, so the integrated energy is A^2 / (4 sigma).
    for (const auto& m : modes)
        energies.push_back({m.angularFrequency / (2.0 * pi), m.decayRate,
                            (m.ampLeft * m.ampLeft + m.ampRight * m.ampRight) / (4.0 * m.decayRate)});
    // Both the prefix sums and the binary search below rely on this order.
    std::sort(energies.begin(), energies.end(),
              [](const ModeEnergy& a, const ModeEnergy& b) { return a.frequency < b.frequency; });
    std::vector<double> prefix(energies.size() + 1, 0.0);
    for (size_t i = 0; i < energies.size(); ++i)
        prefix[i + 1] = prefix[i] + energies[i].energy;
    // Index of the first mode at or above f, so two calls bracket a half-open frequency range.
    auto indexAbove = [&](double f)
    {
        return (size_t)(std::lower_bound(energies.begin(), energies.end(), f,
                                         [](const ModeEnergy& e, double v) { return e.frequency < v; }) -
                        energies.begin());
    };
    std::vector<double> smoothedDensity(energies.size()), frequencies(energies.size());
    for (size_t i = 0; i < energies.size(); ++i)
    {
        const double f = energies[i].frequency;
        const size_t lo = indexAbove(f / thirdOctaveHalfWidth);
        const size_t hi = indexAbove(f * thirdOctaveHalfWidth);
        // Modes are unevenly spaced, so energy is divided by the width in Hz instead of the number
        // of modes: about 231.6 Hz around 1 kHz.
        smoothedDensity[i] =
            (prefix[hi] - prefix[lo]) / (f * (thirdOctaveHalfWidth - 1.0 / thirdOctaveHalfWidth));
        frequencies[i] = f;
    }

    constexpr double dt = 0.002;
    constexpr double bucketsPerNeper = 2000.0; // modes whose decay rates differ by < 0.05 % decay as one
    const size_t points = (size_t)(durationSeconds / dt);
    std::array<BandPrediction, octaveBandCount> out{};
    for (int b : bands)
    {
        std::map<long, std::pair<double, double>> buckets; // weight, weight * rate
        const double whiteningFloor = whiteningRangePower * passbandPeak(b, frequencies, smoothedDensity);
        for (size_t i = 0; i < energies.size(); ++i)
        {
            const double h2 = octaveBandPowerGain(b, energies[i].frequency);
            // Modes more than 70 dB down in this band are skipped, which saves work in the curve
            // loop.
            if (h2 < 1e-7 || smoothedDensity[i] <= 0.0)
                continue;
            const double weight = h2 * energies[i].energy / std::max(smoothedDensity[i], whiteningFloor);
            // Keys are steps of 1/2000 in the logarithm of the rate. Rates 3 and 3.0003 give
            // 2197.22 and 2197.42, which share key 2197; the weighted mean rate then stands for
            // the whole bucket.
            auto& bucket = buckets[std::lround(std::log(energies[i].decayRate) * bucketsPerNeper)];
            bucket.first += weight;
            bucket.second += weight * energies[i].decayRate;
        }
        std::vector<double> edc(points, 0.0);
        for (const auto& [key, sums] : buckets)
        {
            const double rate = sums.second / sums.first;
            const double step = std::exp(-2.0 * rate * dt);
            const double atEnd = std::exp(-2.0 * rate * durationSeconds);
            double level = 1.0;
            for (size_t i = 0; i < points; ++i)
            {
                // Energy left between this time and the file's end. Subtracting atEnd gives the
                // curve the same downward bend at the cut that integrating a finite file produces.
                edc[i] += sums.first * (level - atEnd);
                // Stepping by a constant factor replaces one exponential per point.
                level *= step;
            }
        }
        std::vector<double> edcDb(points);
        for (size_t i = 0; i < points; ++i)
            edcDb[i] = 10.0 * std::log10(std::max(edc[i] / edc[0], 1e-30));
        out[(size_t)b].decay = fitDecay(edcDb, dt);
    }
    return out;
}

// Meaningful only when the prediction was made with both band500 and band1k in its list; a band
// left out contributes 0.
double midBandT30(const std::array<BandPrediction, octaveBandCount>& prediction)
{
    return 0.5 * (prediction[band500].decay.t30 + prediction[band1k].decay.t30);
}

} // namespace plateir

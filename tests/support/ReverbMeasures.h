#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <vector>

// Octave-band decay time and energy of a reverb's response to an impulse, for comparing what the
// plug-in does at one sample rate with what it does at another. Each band is a fourth-order
// high-pass and a fourth-order low-pass an octave apart, the decay is the ISO 3382 T30 of the
// Schroeder curve of both channels together, and the energy is normalised to the sample rate: a
// unit impulse at rate fs carries 1/fs of a 48 kHz one's energy per hertz, so a system that sounds
// the same at every rate gives the same sum of squares times fs / 48 kHz.
namespace ReverbMeasures
{
constexpr std::array<double, 5> octaveCentres{250.0, 500.0, 1000.0, 2000.0, 4000.0};

struct Band
{
    double t30Seconds = 0.0; // NaN when the curve does not fall by 35 dB
    double energyDb = 0.0;
};

// A second-order Butterworth section in double precision: single-precision sections lose their
// accuracy for low cut-offs at high sample rates.
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    static Biquad butterworth(bool highPass, double cutoff, double sampleRate)
    {
        const double w = juce::MathConstants<double>::twoPi * cutoff / sampleRate;
        const double alpha = std::sin(w) / std::sqrt(2.0);
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        Biquad q;
        q.b0 = (highPass ? (1.0 + c) : (1.0 - c)) / 2.0 / a0;
        q.b1 = (highPass ? -(1.0 + c) : (1.0 - c)) / a0;
        q.b2 = q.b0;
        q.a1 = -2.0 * c / a0;
        q.a2 = (1.0 - alpha) / a0;
        return q;
    }

    double process(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

inline std::vector<double> octaveBand(const std::vector<float>& x, double centre, double sampleRate)
{
    const auto high = Biquad::butterworth(true, centre / std::sqrt(2.0), sampleRate);
    const auto low = Biquad::butterworth(false, centre * std::sqrt(2.0), sampleRate);
    Biquad stages[4] = {high, high, low, low};
    std::vector<double> y(x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        double v = x[n];
        for (auto& stage : stages)
            v = stage.process(v);
        y[n] = v;
    }
    return y;
}

// Least-squares slope of the Schroeder curve between -5 and -35 dB, extrapolated to 60 dB.
inline double t30(const std::vector<double>& energy, double sampleRate)
{
    std::vector<double> remaining(energy.size() + 1, 0.0);
    for (size_t n = energy.size(); n-- > 0;)
        remaining[n] = remaining[n + 1] + energy[n];
    const double total = remaining[0];
    double sumT = 0, sumD = 0, sumTT = 0, sumTD = 0;
    int count = 0;
    bool reached = false;
    for (size_t n = 0; n < energy.size(); ++n)
    {
        const double db = 10.0 * std::log10(std::max(remaining[n] / total, 1e-30));
        if (db <= -35.0)
        {
            reached = true;
            break;
        }
        if (db > -5.0)
            continue;
        const double t = (double)n / sampleRate;
        sumT += t;
        sumD += db;
        sumTT += t * t;
        sumTD += t * db;
        ++count;
    }
    if (!reached || count < 2)
        return std::nan("");
    const double slope = (count * sumTD - sumT * sumD) / (count * sumTT - sumT * sumT);
    return -60.0 / slope;
}

inline std::array<Band, octaveCentres.size()> measure(const std::vector<float>& left,
                                                      const std::vector<float>& right, double sampleRate)
{
    std::array<Band, octaveCentres.size()> bands;
    for (size_t b = 0; b < octaveCentres.size(); ++b)
    {
        const auto l = octaveBand(left, octaveCentres[b], sampleRate);
        const auto r = octaveBand(right, octaveCentres[b], sampleRate);
        std::vector<double> energy(l.size());
        double sum = 0.0;
        for (size_t n = 0; n < l.size(); ++n)
        {
            energy[n] = l[n] * l[n] + r[n] * r[n];
            sum += energy[n];
        }
        bands[b].t30Seconds = t30(energy, sampleRate);
        bands[b].energyDb = 10.0 * std::log10(std::max(sum * sampleRate / 48000.0, 1e-30));
    }
    return bands;
}
} // namespace ReverbMeasures

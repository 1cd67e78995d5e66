/*
 * Designs windowed-sinc low-pass kernels and uses them to change a channel's sample rate. The
 * resampler's constructor does the costly work, filling one row of taps for each fractional read
 * position. Processing then turns each output number into a whole input index plus a row, and
 * takes the dot product of that row with the input around the index. Nothing is written after
 * construction, so output samples don't depend on the order they are computed in.
 */
#include "BandLimited.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <juce_dsp/juce_dsp.h>

namespace BandLimited
{
// Kaiser's formula for attenuations above 50 dB; 80 dB gives 0.1102 * 71.3, about 7.86.
double kaiserBeta(double attenuation) noexcept
{
    return 0.1102 * (attenuation - 8.7);
}

double halfWidthFor(double transitionWidth) noexcept
{
    const double length =
        (attenuationDb - 7.95) / (2.285 * juce::MathConstants<double>::twoPi * transitionWidth);
    return 0.5 * length;
}

double kernel(double t, double cutoff, double halfWidth, double beta) noexcept
{
    const double position = t / halfWidth;
    // Leaving here also keeps the square root's argument below positive.
    if (position <= -1.0 || position >= 1.0)
        return 0.0;
    const double x = 2.0 * cutoff * t;
    const double sinc =
        x == 0.0 ? 1.0
                 : std::sin(juce::MathConstants<double>::pi * x) / (juce::MathConstants<double>::pi * x);
    const double window = juce::dsp::SpecialFunctions::besselI0(beta * std::sqrt(1.0 - position * position)) /
                          juce::dsp::SpecialFunctions::besselI0(beta);
    return 2.0 * cutoff * sinc * window;
}

std::vector<float> lowpassTaps(int length, double cutoff)
{
    const double centre = 0.5 * (length - 1);
    // One sample beyond the end taps, so they don't fall on the window's zero and a length of 1
    // doesn't divide by zero.
    const double halfWidth = centre + 1.0;
    const double beta = kaiserBeta(attenuationDb);
    std::vector<double> taps((size_t)length);
    for (int k = 0; k < length; ++k)
        taps[(size_t)k] = kernel(k - centre, cutoff, halfWidth, beta);
    const double sum = std::accumulate(taps.begin(), taps.end(), 0.0);
    std::vector<float> scaled((size_t)length);
    for (int k = 0; k < length; ++k)
        scaled[(size_t)k] = (float)(taps[(size_t)k] / sum);
    return scaled;
}

float dotProduct(const float* a, const float* b, int n) noexcept
{
    constexpr int lanes = 8;
    float partial[lanes] = {};
    int i = 0;
    for (; i + lanes <= n; i += lanes)
        for (int l = 0; l < lanes; ++l)
            partial[l] += a[i + l] * b[i + l];
    float sum = 0.0f;
    // The tail that fills no whole group: for n = 19, two groups of 8, then 3 here.
    for (; i < n; ++i)
        sum += a[i] * b[i];
    for (const float p : partial)
        sum += p;
    return sum;
}
} // namespace BandLimited

namespace
{
bool isWholeRate(double rate) noexcept
{
    return rate > 0.0 && rate < 1.0e9 && rate == std::floor(rate);
}

// Division in C++ truncates toward zero, but positions before the input's start are negative and
// must round down: -134 / 147 gives -1, not 0.
long long floorDivide(long long a, long long b) noexcept
{
    const long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
} // namespace

IrResampler::IrResampler(double inputSampleRate, double outputSampleRate, double delayInInputSamples)
    : inputRate(inputSampleRate), outputRate(outputSampleRate), delay(delayInInputSamples)
{
    if (isWholeRate(inputRate) && isWholeRate(outputRate))
    {
        const auto in = (long long)inputRate, out = (long long)outputRate;
        const long long common = std::gcd(in, out);
        const double delayUnits = delay * (double)(out / common);
        // The delay too must be a whole number of phase steps, or the positions would fall between
        // rows. Otherwise denominator stays 0, which selects the rounded path in positionOf().
        if (out / common <= maxExactPhases && delayUnits == std::floor(delayUnits))
        {
            numerator = in / common;
            denominator = out / common;
            delayNumerator = (long long)delayUnits;
        }
    }
    phases = denominator > 0 ? (int)denominator : maxExactPhases;

    // The low-pass sits at the lower of the two Nyquist frequencies, in input samples, with a
    // transition band a tenth of the lower rate wide.
    const double narrowing = std::min(1.0, 1.0 / speed());
    const double cutoff = 0.5 * narrowing;
    const double halfWidth = BandLimited::halfWidthFor(0.1 * narrowing);
    const double beta = BandLimited::kaiserBeta(BandLimited::attenuationDb);
    const int reach = (int)std::ceil(halfWidth);
    taps = 2 * reach;
    // Offsets run from 1 - reach to reach, which covers the kernel for every fraction in [0, 1).
    // At equal rates halfWidth is about 25.1, so reach is 26, with 52 taps from -25 to 26.
    firstOffset = 1 - reach;

    table.resize((size_t)phases * (size_t)taps);
    for (int q = 0; q < phases; ++q)
    {
        const double fraction = (double)q / (double)phases;
        float* row = table.data() + (size_t)q * (size_t)taps;
        for (int j = 0; j < taps; ++j)
            row[j] =
                (float)BandLimited::kernel(fraction - (double)(firstOffset + j), cutoff, halfWidth, beta);
    }
}

IrResampler::Position IrResampler::positionOf(long long n) const noexcept
{
    if (denominator > 0)
    {
        // From 48000 to 44100 with a delay of 2, speed is 160/147 and the delay 294 units; n = 1
        // gives -134, so index -1 and phase 13.
        const long long units = n * numerator - delayNumerator;
        const long long index = floorDivide(units, denominator);
        return {index, (int)(units - index * denominator)};
    }
    const double t = (double)n * speed() - delay;
    long long index = (long long)std::floor(t);
    auto phase = (long long)std::llround((t - (double)index) * phases);
    // A fraction just below 1 can round up to a full step, which would be a row past the table's
    // end; it is phase 0 of the next sample.
    if (phase == phases)
    {
        phase = 0;
        ++index;
    }
    return {index, (int)phase};
}

float IrResampler::outputAt(const float* in, int inLength, Position p) const noexcept
{
    const float* row = table.data() + (size_t)p.phase * (size_t)taps;
    const long long first = p.index + firstOffset;
    // Only when the whole row lies inside the input can it be read without checking each index.
    if (first >= 0 && first + taps <= inLength)
        return BandLimited::dotProduct(row, in + first, taps);
    float sum = 0.0f;
    for (int j = 0; j < taps; ++j)
    {
        const long long k = first + j;
        if (k >= 0 && k < inLength)
            sum += row[j] * in[k];
    }
    return sum;
}

void IrResampler::process(const float* in, int inLength, float* out, int outLength, float gain) const noexcept
{
    // Each position is computed from n itself, so no rounding error builds up; out must not
    // overlap in, which later samples still read.
    for (int n = 0; n < outLength; ++n)
        out[n] = gain * outputAt(in, inLength, positionOf(n));
}

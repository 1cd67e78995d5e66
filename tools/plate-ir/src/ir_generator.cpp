/*
 * Turns one catalogue entry into a 24-bit WAV file on disk. generateFile drives the path:
 * buildModel derives the plate's modes and tunes their loss, renderIr synthesises, fades and
 * normalises them, and the result is peak-checked, dithered and written. The fade has to come
 * before the normalisation, because it removes energy that the gain then makes up for. An IrModel
 * holds plain pointers to its entry and design, so both must outlive it.
 */
#include "ir_generator.h"

#include "ir_analysis.h"
#include "wav_file.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace plateir
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int calibrationRounds = 3;

double predictedMidT30(const std::vector<DecayingMode>& modes, double durationSeconds)
{
    return midBandT30(predictBandDecays(modes, durationSeconds, {band500, band1k}));
}

} // namespace

std::vector<DecayingMode> decayingModes(const PlateDesign& design, const std::vector<PlateMode>& modes,
                                        const LossSetting& loss)
{
    std::vector<DecayingMode> out;
    out.reserve(modes.size());
    for (const auto& mode : modes)
    {
        const double sigma = decayRate(design, loss, mode.frequencyHz, mode.wavenumber);
        const double omega = 2.0 * pi * mode.frequencyHz;
        // Damping lowers the oscillation frequency to sqrt(omega^2 - sigma^2). The clamp turns an
        // overdamped mode into a pure decay at frequency zero instead of a NaN.
        out.push_back({std::sqrt(std::max(omega * omega - sigma * sigma, 0.0)), sigma, mode.couplingLeft,
                       mode.couplingRight});
    }
    return out;
}

IrModel buildModel(const IrFileEntry& entry)
{
    IrModel model;
    model.entry = &entry;
    model.design = &plateDesign(entry.plate);
    model.plateModes = plateModes(*model.design, entry.variant);
    model.loss = lossForDecayTime(*model.design, entry.nominalDecaySeconds);
    const double duration = entry.frames / sampleRate;
    // The slowest modes of a band set its T30, so the closed form lands long; one
    // rescaling nearly fixes it, the later rounds take up the file-end truncation.
    for (int round = 0; round < calibrationRounds; ++round)
    {
        const double measured =
            predictedMidT30(decayingModes(*model.design, model.plateModes, model.loss), duration);
        // T30 is inversely proportional to the loss rates, so a prediction of 2.2 s for a nominal
        // 2.0 s raises them by a factor of 1.1.
        model.loss.calibration *= measured / entry.nominalDecaySeconds;
    }
    // The last round changed the calibration after its own prediction, so the modes are computed
    // once more with the final loss.
    model.modes = decayingModes(*model.design, model.plateModes, model.loss);
    return model;
}

void applyEndFade(StereoSignal& signal, double rate)
{
    const size_t length = std::min(signal.left.size(), (size_t)std::lround(fadeSeconds * rate));
    const size_t start = signal.left.size() - length;
    for (size_t i = 0; i < length; ++i)
    {
        // Raised cosine from 1 at the first faded sample to exactly 0 at the last one. A
        // one-sample fade would divide by zero, so it takes the end value 0 directly.
        const double g = length > 1 ? 0.5 * (1.0 + std::cos(pi * (double)i / (double)(length - 1))) : 0.0;
        signal.left[start + i] = (float)(signal.left[start + i] * g);
        signal.right[start + i] = (float)(signal.right[start + i] * g);
    }
}

void normaliseEnergy(StereoSignal& signal, double energyPerChannel)
{
    double energy = 0.0;
    for (size_t n = 0; n < signal.left.size(); ++n)
        energy += (double)signal.left[n] * signal.left[n] + (double)signal.right[n] * signal.right[n];
    // The sum covers both channels, hence the factor 2. One common gain keeps the level difference
    // between left and right, so a single channel may lie above or below energyPerChannel; the
    // signal must not be silent.
    const double gain = std::sqrt(2.0 * energyPerChannel / energy);
    for (size_t n = 0; n < signal.left.size(); ++n)
    {
        signal.left[n] = (float)(signal.left[n] * gain);
        signal.right[n] = (float)(signal.right[n] * gain);
    }
}

StereoSignal renderIr(const IrModel& model)
{
    auto signal = synthesiseStft(model.modes, model.entry->frames, sampleRate);
    applyEndFade(signal, sampleRate);
    normaliseEnergy(signal, targetEnergyPerChannel);
    return signal;
}

std::uint64_t ditherSeedFor(const std::string& fileName)
{
    std::uint64_t hash = 0xcbf29ce484222325ull; // FNV-1a
    // Unsigned bytes keep characters above 127 from being sign-extended into the upper hash bits.
    for (unsigned char c : fileName)
    {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

double generateFile(const IrFileEntry& entry, const std::string& outputDirectory)
{
    const auto signal = renderIr(buildModel(entry));
    double peak = 0.0;
    for (size_t n = 0; n < signal.left.size(); ++n)
        peak = std::max({peak, (double)std::abs(signal.left[n]), (double)std::abs(signal.right[n])});
    const double peakDb = 20.0 * std::log10(peak);
    // The check comes before the write, so a file over the ceiling stops the run without being
    // written.
    if (peakDb >= peakCeilingDbfs)
        throw std::runtime_error(entry.fileName + " peaks at " + std::to_string(peakDb) + " dBFS");
    writeWav24(outputDirectory + "/" + entry.fileName, quantiseTo24Bit(signal, ditherSeedFor(entry.fileName)),
               (int)sampleRate);
    return peakDb;
}

} // namespace plateir

#pragma once

#include "ir_catalogue.h"
#include "modal_synthesis.h"
#include "plate_model.h"

#include <string>
#include <vector>

namespace plateir
{

constexpr double fadeSeconds = 0.05;
// Every plate and time has the same energy, so each plays equally loud on noise-like input.
// The engine's wet chain expects IRs at the level of recordings normalised near full scale
// (about +26 dB of noise gain); +19 dB is as close as the peakiest file (Open Large 1 sec,
// about -2 dBFS) allows under the ceiling.
constexpr double targetEnergyPerChannel = 80.0;
constexpr double peakCeilingDbfs = -1.0;

// Everything the synthesis of one file rests on.
struct IrModel
{
    const IrFileEntry* entry;
    const PlateDesign* design;
    LossSetting loss;
    std::vector<PlateMode> plateModes;
    std::vector<DecayingMode> modes;
};

std::vector<DecayingMode> decayingModes(const PlateDesign& design, const std::vector<PlateMode>& modes,
                                        const LossSetting& loss);

// Pad placed in closed form, then all loss rates scaled until the predicted mid-band T30
// of the finished file equals the nominal time.
IrModel buildModel(const IrFileEntry& entry);

// Synthesised, faded and level-normalised samples, before quantisation.
StereoSignal renderIr(const IrModel& model);

void applyEndFade(StereoSignal& signal, double sampleRate);
void normaliseEnergy(StereoSignal& signal, double energyPerChannel);

std::uint64_t ditherSeedFor(const std::string& fileName);

// Writes one file; returns its peak in dBFS before quantisation.
double generateFile(const IrFileEntry& entry, const std::string& outputDirectory);

} // namespace plateir

#pragma once

#include "ir_catalogue.h"
#include "modal_synthesis.h"
#include "plate_model.h"

#include <string>
#include <vector>

namespace plateir
{

constexpr double fadeSeconds = 0.05;
constexpr double targetEnergyPerChannel = 1.0; // unit noise gain: every plate and time plays equally loud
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

std::vector<DecayingMode> decayingModes (const PlateDesign& design, const std::vector<PlateMode>& modes, const LossSetting& loss);

// Pad placed in closed form, then all loss rates scaled until the predicted mid-band T30
// of the finished file equals the nominal time.
IrModel buildModel (const IrFileEntry& entry);

// Synthesised, faded and level-normalised samples, before quantisation.
StereoSignal renderIr (const IrModel& model);

void applyEndFade (StereoSignal& signal, double sampleRate);
void normaliseEnergy (StereoSignal& signal, double energyPerChannel);

std::uint64_t ditherSeedFor (const std::string& fileName);

// Writes one file; returns its peak in dBFS before quantisation.
double generateFile (const IrFileEntry& entry, const std::string& outputDirectory);

} // namespace plateir

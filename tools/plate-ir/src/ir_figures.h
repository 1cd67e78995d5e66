#pragma once

#include "ir_analysis.h"

#include <string>

namespace plateir
{

// Left: whitened octave-band decay curves; right: spectrogram of the left channel.
void writeDecayFigure(const std::string& path, const std::string& title, const IrMeasurement& measurement,
                      const StereoSignal& ir, double sampleRate);

} // namespace plateir

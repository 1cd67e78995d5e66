// Builds: the engine's own headers and the framework's DSP module are what the engine may use.
#include <juce_dsp/juce_dsp.h>

#include "engine/ConvolutionEngine.h"
#include "engine/SharedImpulseResponses.h"

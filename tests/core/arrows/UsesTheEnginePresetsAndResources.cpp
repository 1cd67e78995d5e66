// Builds: the processor drives the engine, keeps its presets and reads the embedded resources.
#include "core/ParameterTreeHost.h"
#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "engine/LevelMeter.h"
#include "presets/PresetFiles.h"
#include "resources/BinaryData.h"

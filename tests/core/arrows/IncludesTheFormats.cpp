// Must not build: the plug-in formats are built on the processor, not the other way round.
#include "formats/presets/Lv2ControlPorts.h"

#include "core/PluginProcessor.h"

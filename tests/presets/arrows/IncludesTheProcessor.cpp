// Must not build: the presets know nothing of the processor that uses them.
#include "core/Parameters.h"

#include "presets/PresetManager.h"

// Must not build: preset files never reach into the embedded resources.
#include "resources/BinaryData.h"

#include "presets/PresetManager.h"

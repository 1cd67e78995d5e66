// Must not build: the window is opened by the formats' assembly and knows nothing of the formats.
#include "formats/presets/Lv2ControlPorts.h"

#include "editor/PluginEditor.h"

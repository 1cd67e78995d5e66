// Builds: the window reads the processor, lists its presets and draws the embedded artwork.
#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "presets/PresetManager.h"
#include "resources/BinaryData.h"

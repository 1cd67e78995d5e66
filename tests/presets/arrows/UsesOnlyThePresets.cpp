// Builds: the presets' own headers and the framework's value tree state are what presets/ may use.
#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/EditorSettings.h"
#include "presets/PresetFiles.h"
#include "presets/PresetManager.h"

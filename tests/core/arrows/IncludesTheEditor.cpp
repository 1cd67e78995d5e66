// Must not build: the processor opens its window through a factory and never sees the editor.
#include "editor/PluginEditor.h"

#include "core/PluginProcessor.h"

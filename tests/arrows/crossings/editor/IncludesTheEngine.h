// A tree for the include check to refuse: the editor sees the engine through the processor's
// headers, but may not use it directly.
#pragma once
#include "engine/LevelMeter.h"

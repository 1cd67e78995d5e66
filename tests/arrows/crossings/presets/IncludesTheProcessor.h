// A tree for the include check to refuse: presets/ may not use core/.
#pragma once
#include "core/Parameters.h"

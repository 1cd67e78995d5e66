// A tree for the include check to refuse: a relative path goes around the views.
#pragma once
#include "../editor/IncludesTheEngine.h"

// A tree for the include check to refuse: a bare name that is not beside this file.
#pragma once
#include "PluginEditor.h"

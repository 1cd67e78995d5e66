// Must not build: the engine knows nothing of windows and widgets.
#include "engine/IrSlot.h"
#include <juce_gui_basics/juce_gui_basics.h>

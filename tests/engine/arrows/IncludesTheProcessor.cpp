// Must not build: the engine knows nothing of the processor.
#include "engine/IrSlot.h"
#include "core/Parameters.h"

// Must not build: the engine knows nothing of the processor.
#include "core/Parameters.h"
#include "engine/IrSlot.h"

#pragma once

#include <memory>

#include "ImpulseResponseBank.h"

// One decoded bank per table of resources and sample rate for the whole process, shared read-only
// by every instance at that rate: the first instance to prepare at a rate decodes it, the others
// take it as it is, and it is freed when its last user lets go (destroyed, or prepared at another
// rate). Decoding one takes a large part of a second and about 94 MiB of address space, which
// twenty tracks of the plate would otherwise each pay.
// Threads: acquire() from any thread but the audio thread, from any number of threads at once; an
// instance preparing at one rate never waits for another rate's decode. The bank handed out is
// never written again, so audio threads read it without a lock.
namespace SharedImpulseResponses
{
std::shared_ptr<const ImpulseResponseBank> acquire(const ImpulseResponseBank::ResourceTable& resources,
                                                   double sampleRate);

// Banks alive now, for tests and benchmarks.
int liveBanks();
} // namespace SharedImpulseResponses

#include "LongPartitionSegment.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace NonUniformDetail
{
// Sub-partitions from subPartitionsHeld on are never loaded (zero taps for good).
LongPartitionSegment::LongPartitionSegment(int blocksPerPartition, int firstSubPartition, int partitionCount,
                                           int subPartitionsHeld, Timing workTiming)
    : m(blocksPerPartition), held(subPartitionsHeld), B(blocksPerPartition * convolutionBlockSize),
      first(firstSubPartition), count(partitionCount), storedCount(std::max(partitionCount, 1)),
      heldB(partitionCount > 0 ? (size_t)B : 0), timing(workTiming),
      setup(partitionCount > 0 ? makeSetup(2 * B) : Setup{}),
      stages(partitionCount > 0 ? stagedTransformStageCount(setup.get()) : 1),
      scratch(allocateFloats(2 * heldB)), rebuildScratch(allocateFloats(2 * heldB)),
      rawInput(allocateFloats(2 * heldB)), inputSpectra(allocateFloats(2 * heldB * (size_t)count)),
      irSpectraStorage(allocateFloats(2 * heldB * (size_t)(count + slotCount))),
      accumulator(allocateFloats(2 * heldB)), windows(allocateFloats(2 * heldB)),
      overlap(allocateFloats(heldB)), irSpectrum(std::make_unique<float*[]>((size_t)storedCount)),
      stale(std::make_unique<bool[]>((size_t)storedCount)),
      silent(std::make_unique<bool[]>((size_t)storedCount)),
      loadedSinceRebuild(std::make_unique<uint32_t[]>((size_t)storedCount)),
      lastLoad(std::make_unique<int64_t[]>((size_t)storedCount))
{
    if (stages > maxStages)
        throw std::bad_alloc();
    placeEvents();
    restart(); // the buffers are zero from their allocation
}

// Everything but the buffers back to the state of a fresh segment.
void LongPartitionSegment::restart() noexcept
{
    for (int j = 0; j < storedCount; ++j)
    {
        irSpectrum[(size_t)j] = irSpectraStorage.get() + 2 * heldB * (size_t)j;
        stale[(size_t)j] = false;
        silent[(size_t)j] = true;
        lastLoad[(size_t)j] = 0;
        loadedSinceRebuild[(size_t)j] = 0;
    }
    for (int s = 0; s < slotCount; ++s)
    {
        slot[s] = RebaseSlot{};
        slot[s].spectrum = irSpectraStorage.get() + 2 * heldB * (size_t)(count + s);
    }
    newestInput = 0;
    macDone = 0;
    productSpan = 0;
    productAnchor = 0;
    productsAtAnchor = 0;
    staleCount = 0;
    building = nullptr;
    pendingRedoCount = 0;
    buildStage = 0;
    nextEventTime = count == 0 ? never : nextEventAfter(0);
}
} // namespace NonUniformDetail

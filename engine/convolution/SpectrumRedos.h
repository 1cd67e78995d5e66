#pragma once

#include <cstdint>

#include "InputSpectrumRing.h"
#include "LongPartitionSchedule.h"
#include "PartitionRebuilds.h"

namespace NonUniformDetail
{
// The products of a partition summed with its old spectrum before a rebuilt one took effect in the
// same period, redone with the change of spectrum (new less old) a part per product step, so that
// no callback carries a whole one; all are done before the period's inverse transform.
class SpectrumRedos
{
  public:
    struct Redo
    {
        int partition;
        float* change; // the slot's old spectrum, turned into the change part by part
        const float* now;
        int64_t done, total;
        bool oldSilent, newSilent;
    };

    // One per rebuild slot at most: a slot's redo is done by the inverse transform of the period
    // its spectrum takes effect in, and the slot is held a period longer.
    void add(const Redo& redo) noexcept { pending[pendingCount++] = redo; }
    void clear() noexcept { pendingCount = 0; }

    // An even share of what is left, by the product steps left before the inverse transform (the
    // one at position q included), in whole groups of 16 floats as the products advance.
    void advance(int q, const LongPartitionSchedule& schedule, InputSpectrumRing& inputs,
                 float* acc) noexcept;
    void finishAll(InputSpectrumRing& inputs, float* acc) noexcept;
    // Before partition j's spectrum in use is swapped out: the redos that read it.
    void finishOf(int j, InputSpectrumRing& inputs, float* acc) noexcept;

  private:
    static void redoPart(Redo& r, int64_t floats, InputSpectrumRing& inputs, float* acc) noexcept;
    void dropFinished() noexcept;

    Redo pending[PartitionRebuilds::slotCount] = {};
    int pendingCount = 0;
};
} // namespace NonUniformDetail

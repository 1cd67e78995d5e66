#pragma once

#include <pffft.h>

// A real PFFFT transform done in stages, so that a large one can be spread over several audio
// callbacks. Running stages 0 .. count - 1 in order on the same data and scratch gives, bit for
// bit, what pffft_transform(setup, data, data, scratch, direction) gives: the same radix passes in
// the same order. Between stages the data and scratch hold the work in progress; nothing else may
// touch either.
#ifdef __cplusplus
extern "C"
{
#endif

    // How many stages a real transform of this setup takes (one per radix pass, plus the real-input
    // finishing or preparing step).
    int stagedTransformStageCount(const PFFFT_Setup* setup);

    // Stage `stage` of the transform of `data` in place; `scratch` is as large as `data`. Both are
    // aligned as PFFFT requires.
    void runTransformStage(PFFFT_Setup* setup, float* data, float* scratch, int stage,
                           pffft_direction_t direction);

#ifdef __cplusplus
}
#endif

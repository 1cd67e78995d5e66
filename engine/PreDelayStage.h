#pragma once

#include "engine/DelayLine.h"
#include "engine/StereoSample.h"

// Delays the filtered wet signal by "Pre Delay". A new time is reached by gliding (the smoother
// moves the read delay 1 % of the remaining distance per sample), which bends the wet signal's
// pitch while it glides instead of clicking.
// Threads: process() on the audio thread; the line is prepared and reset from the preparing thread.
struct PreDelayStage
{
    StereoDelayLine preDelayLine;

    // delaySamples: the pre-delay smoother's value for this sample.
    StereoSample process(StereoSample in, float delaySamples) noexcept
    {
        return delayStereo(preDelayLine, in, delaySamples);
    }
};

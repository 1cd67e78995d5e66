#pragma once

// What a stage is prepared for: the rate it runs at and the most samples one call of its
// process() takes.
struct ProcessSpec
{
    double sampleRate = 0.0;
    int maximumBlockSize = 0;
};

#pragma once

// One sample of each channel, as every stage of the chain takes and returns them.
struct StereoSample
{
    float left = 0.0f;
    float right = 0.0f;
};

#pragma once

#include <Frame.h>

namespace quarbell::test
{

// A frame over samples for calling a stage directly. Stages take their rate
// at prepare, so the frame's own rate field is left at 0.
inline Frame frameOf (float* samples, int numSamples)
{
    return { samples, numSamples, 0 };
}

} // namespace quarbell::test

#pragma once
// The packed conversions in 16-lane vectors, for processors with AVX-512
// (foundation, byte and word, and byte permutes). Each converts the bulk of
// a run, the same bit for bit as one sample at a time, and returns how many
// samples it converted; the callers convert the rest. The buffers never
// overlap.

#include <libkern/OSTypes.h>

namespace VelmorUSBAudioSampleLanes512 {

bool runs();
UInt32 encode(const float* mix, UInt8* ring, UInt32 samples, UInt32 bitWidth);
UInt32 decode(const UInt8* ring, float* destination, UInt32 samples, UInt32 bitWidth);

}  // namespace VelmorUSBAudioSampleLanes512

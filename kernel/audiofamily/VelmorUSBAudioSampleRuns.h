#pragma once
// Packed runs of samples (no gaps between them) converted between floats and
// the device's integers, as fast as the processor allows: the bulk of a run
// in vector registers where the processor has AVX2, the rest one sample at a
// time. Results are the same bit for bit either way. The buffers never
// overlap.

#include <libkern/OSTypes.h>

class VelmorUSBAudioSampleRuns {
 public:
  static void encode(const float* mix, UInt8* ring, UInt32 samples, UInt32 bitWidth);
  static void decode(const UInt8* ring, float* destination, UInt32 samples, UInt32 bitWidth);
};

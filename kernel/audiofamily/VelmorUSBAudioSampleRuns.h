#pragma once
// Packed runs of samples (no gaps between them) converted between floats and
// the device's integers, as fast as the processor allows: the bulk of a run
// in the widest vectors the processor has (8 lanes with AVX2, 16 with
// AVX-512), chosen when the process first converts, the rest one sample at
// a time. Every form gives the same results bit for bit. The buffers never
// overlap.

#include <libkern/OSTypes.h>

class VelmorUSBAudioSampleRuns {
 public:
  // Baseline: one sample at a time, as the baseline instruction set runs it.
  enum class Form { Baseline, Lanes8, Lanes16 };
  // Whether this processor has the instructions the form needs.
  static bool runs(Form form);
  // The widest form this processor runs: the one the conversions take.
  static Form widest();

  static void encode(const float* mix, UInt8* ring, UInt32 samples, UInt32 bitWidth);
  static void decode(const UInt8* ring, float* destination, UInt32 samples, UInt32 bitWidth);
  // In the form given; a form the processor cannot run converts as the
  // baseline does.
  static void encode(const float* mix, UInt8* ring, UInt32 samples, UInt32 bitWidth, Form form);
  static void decode(const UInt8* ring, float* destination, UInt32 samples, UInt32 bitWidth,
                     Form form);
};

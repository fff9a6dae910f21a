#pragma once
// The safety offsets and latencies in frames at a rate, from the
// personality's per-rate arrays (indexed like "SampleRates"); both engines
// publish them, each in its own way.

#include <IOKit/IOService.h>

struct VelmorUSBAudioSampleOffsets {
  // device holds the personality; behindHub: a full-speed device behind a
  // high-speed hub.
  static VelmorUSBAudioSampleOffsets forRate(const IOService* device, UInt32 rate, bool behindHub);
  // Element index of the personality's array key; 0 when missing.
  static UInt32 perRateNumber(const IOService* device, const char* key, UInt32 index);

  UInt32 outputOffset = 0;
  UInt32 inputOffset = 0;
  UInt32 outputLatency = 0;
  UInt32 inputLatency = 0;
};

/*
 * Finds the rate's position in the device's SampleRates property and reads the offsets and
 * latencies at that same index of four sibling arrays. An offset that comes back 0, whether
 * unlisted or missing, is replaced by one derived from the rate, while a latency stays 0.
 */
#include "VelmorUSBAudioSampleOffsets.h"

#include <libkern/c++/OSArray.h>
#include <libkern/c++/OSNumber.h>

namespace {

bool listIndexOf(const IOService* device, UInt32 rate, unsigned int* index) {
  auto* rates = OSDynamicCast(OSArray, device->getProperty("SampleRates"));
  for (unsigned int i = 0; rates && i < rates->getCount(); ++i) {
    auto* number = OSDynamicCast(OSNumber, rates->getObject(i));
    if (number && number->unsigned32BitValue() == rate) {
      *index = i;
      return true;
    }
  }
  return false;
}

}  // namespace

UInt32 VelmorUSBAudioSampleOffsets::perRateNumber(const IOService* device, const char* key,
                                                  UInt32 index) {
  auto* array = OSDynamicCast(OSArray, device->getProperty(key));
  auto* number = array ? OSDynamicCast(OSNumber, array->getObject(index)) : nullptr;
  return number ? number->unsigned32BitValue() : 0;
}

VelmorUSBAudioSampleOffsets VelmorUSBAudioSampleOffsets::forRate(const IOService* device,
                                                                 UInt32 rate, bool behindHub) {
  // Frames in one millisecond, rounded up: 44100 gives 45, 48000 gives 48.
  const UInt32 d = (rate + 999) / 1000;
  VelmorUSBAudioSampleOffsets offsets;
  unsigned int index = 0;
  if (listIndexOf(device, rate, &index)) {
    offsets.outputOffset = perRateNumber(device, "SampleOffsetO", index);
    offsets.inputOffset = perRateNumber(device, "SampleOffsetI", index);
    offsets.outputLatency = perRateNumber(device, "SampleLatencyO", index);
    offsets.inputLatency = perRateNumber(device, "SampleLatencyI", index);
  }
  if (offsets.outputOffset == 0) offsets.outputOffset = d;
  if (offsets.inputOffset == 0) offsets.inputOffset = d + d / 4 + 1;
  // The hub's share is added to listed and derived offsets alike. At 48000 with nothing listed,
  // output becomes 48 + 48 = 96 and input 61 + 80 = 141.
  if (behindHub) {
    offsets.outputOffset += d;
    offsets.inputOffset += d * 5 / 3;
  }
  return offsets;
}

#pragma once
// Descriptor sets of Audio Class devices for tests, each a base device with
// variants that change one thing.

#include <string>

#include "sim/UsbDeviceProfile.h"

namespace sim {

// A full-speed Audio Class 1.0 device: AudioControl (interface 0), streaming
// OUT (1: alt 1 2 ch 16-bit adaptive, alt 2 2 ch 24-bit), streaming IN (2:
// alt 1 2 ch 24-bit asynchronous), MIDI streaming with bulk endpoints (3).
enum class AudioClass1Variant {
  Standard,
  ContinuousRange,               // OUT alt 1: 44 100 to 96 000 continuous
  FormatTypeII,                  // OUT alt 2 in format type II
  AllMono,                       // every alternate setting 1 channel
  OutputOnly,                    // no streaming IN interface
  SeveralConfigurations,         // the same configuration three times (values 1 to 3)
  InterfaceNumberTooHigh,        // bNumInterfaces 2, so interface 2 is out of range
  VendorClassDisguise,           // the audio interfaces as class 0xFF
  ZeroLengthMidWalk,             // a descriptor with bLength 0 inside OUT alt 1
  TotalLengthBeyondBuffer,       // wTotalLength 64 bytes more than the bytes
  RateListLongerThanDescriptor,  // OUT alt 1 claims 4 rates and holds 2
};

// A high-speed Audio Class 2.0 device with an Audio Class 1.0 fallback as
// its first configuration. The second: interface association, AudioControl
// (0, protocol 0x20, clock sources 0x29 internal programmable and 0x28
// external, selector 0x2A, a 6-byte interrupt IN endpoint 0x83), streaming
// OUT (1: alt 1 8 ch 24-bit in 4-byte subslots, asynchronous with feedback
// 0x81; alt 2 2 ch 16-bit) and IN (2: alt 1 8 ch 24-bit).
enum class AudioClass2Variant {
  Standard,
  SuperSpeed,           // SuperSpeed with endpoint companions
  FullSpeed,            // to be plugged behind a high-speed hub
  HighBandwidth,        // streaming endpoints with two extra transactions
  Interval4,            // streaming endpoints with bInterval 4
  Interval5,            // streaming endpoints with bInterval 5
  VendorClassDisguise,  // the audio interfaces as class 0xFF, protocol 0x20
  ThirtyTwoBit,         // a further stereo 32-bit setting in each direction
};

UsbDeviceProfile audioClass1Device(AudioClass1Variant variant, uint16_t vendorID);
UsbDeviceProfile audioClass2Device(AudioClass2Variant variant, uint16_t vendorID);

// Names for test output.
std::string variantName(AudioClass1Variant variant);
std::string variantName(AudioClass2Variant variant);

}  // namespace sim

#pragma once
// The multichannel slice behind the system pairs, up to the first channel
// named "NA"; UID suffix ":ASIO". Its streams are the device class's over
// the slice's channels; its rates and clock sources the whole device's.

#include "VQUSBAudioSubDevice.h"

class VQUSBAudioDeviceA : public VQUSBAudioSubDevice {
 public:
  using VQUSBAudioSubDevice::VQUSBAudioSubDevice;

 protected:
  UInt32 SliceChannels(bool inIsInput) override { return _HW_GetVirtualNumChannels(inIsInput); }
  bool ListsOneIntegerFormatPerEntry() const override;
  std::span<const Override> PropertyOverrides(Target inTarget) const override;
};

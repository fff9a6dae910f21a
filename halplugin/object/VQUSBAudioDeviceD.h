#pragma once
// The stereo DAW slice over channels 1 and 2; UID suffix ":ASIO". Its rates
// and clock sources are the whole device's.

#include "VQUSBAudioSubDevice.h"

class VQUSBAudioDeviceD : public VQUSBAudioSubDevice {
 public:
  using VQUSBAudioSubDevice::VQUSBAudioSubDevice;

 protected:
  UInt32 SliceChannels(bool) override { return 2; }
  bool ListsOneIntegerFormatPerEntry() const override { return true; }
  std::span<const Override> PropertyOverrides(Target inTarget) const override;
};

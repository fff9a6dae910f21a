#pragma once
// The system pair: a stereo slice over channel pair index, UID suffix ":System".

#include "VQUSBAudioSubDevice.h"

class VQUSBAudioDeviceS : public VQUSBAudioSubDevice {
 public:
  using VQUSBAudioSubDevice::VQUSBAudioSubDevice;

 protected:
  UInt32 SliceChannels(bool) override { return 2; }
  std::span<const Override> PropertyOverrides(Target inTarget) const override;

 private:
  // The pair's name format, by product group and pair.
  CFStringRef NameFormat() const;
};

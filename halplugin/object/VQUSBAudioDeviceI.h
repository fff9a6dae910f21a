#pragma once
// The input-only THRU slice from the channels behind pair index up to the first "NA"; output is
// ignored.

#include "VQUSBAudioSubDevice.h"

class VQUSBAudioDeviceI : public VQUSBAudioSubDevice {
 public:
  using VQUSBAudioSubDevice::VQUSBAudioSubDevice;
};

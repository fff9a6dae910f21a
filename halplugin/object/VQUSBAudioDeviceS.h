#pragma once
// The system pair: a stereo slice over channel pair index, UID suffix ":System".

#include "VQUSBAudioSubDevice.h"

class VQUSBAudioDeviceS : public VQUSBAudioSubDevice {
 public:
  using VQUSBAudioSubDevice::VQUSBAudioSubDevice;
};

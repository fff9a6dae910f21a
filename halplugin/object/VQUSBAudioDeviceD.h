#pragma once
// The stereo DAW slice over channels 1 and 2; UID suffix ":ASIO".

#include "VQUSBAudioSubDevice.h"

class VQUSBAudioDeviceD : public VQUSBAudioSubDevice {
 public:
  using VQUSBAudioSubDevice::VQUSBAudioSubDevice;
};

#pragma once
// The multichannel slice behind the system pairs, up to the first channel named "NA"; UID suffix
// ":ASIO".

#include "VQUSBAudioSubDevice.h"

class VQUSBAudioDeviceA : public VQUSBAudioSubDevice {
 public:
  using VQUSBAudioSubDevice::VQUSBAudioSubDevice;
};

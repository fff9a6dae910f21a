#pragma once
// The USB configuration both device front-ends run in: the descriptor
// model of the device's last configuration, that configuration made the
// current one unless it already is, and whether a full-speed device sits
// behind a high-speed hub.

#include <IOKit/usb/IOUSBHostDevice.h>

class VelmorUSBAudioConfiguration3;
class VelmorUSBAudioVendorRequests;

struct VelmorUSBAudioConfigurationSetUp {
  // *configuration is the new model whenever one could be made, also when a
  // later step failed; the caller releases it.
  static IOReturn run(IOUSBHostDevice* usb, const VelmorUSBAudioVendorRequests& requests,
                      VelmorUSBAudioConfiguration3** configuration,
                      bool* fullSpeedBehindHighSpeedHub);
  // The personality's "AdjustStartSamples": -48 to 48, anything else 0.
  static SInt32 adjustStartSamples(const IOService* service);
};

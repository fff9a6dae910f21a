/*
 * Keeps a copy of one companion descriptor in a reference-counted object, so that it can sit in an
 * OSArray and outlive the buffer it came from.
 */
#pragma once
// A SuperSpeed endpoint companion descriptor.

#include <IOKit/IOReturn.h>
#include <IOKit/usb/USB.h>
#include <libkern/c++/OSObject.h>

class VelmorUSBAudioEndpointCompanion3 : public OSObject {
  OSDeclareDefaultStructors(VelmorUSBAudioEndpointCompanion3)

 public:
  static VelmorUSBAudioEndpointCompanion3* withDescriptor(
      const IOUSBSuperSpeedEndpointCompanionDescriptor* descriptor);
  // kIOReturnBadArgument without a descriptor or with bLength below 6.
  virtual IOReturn attach(const IOUSBSuperSpeedEndpointCompanionDescriptor* descriptor);

  UInt8 getMaxBurst() const { return descriptor_.bMaxBurst; }
  UInt8 getAttributes() const { return descriptor_.bmAttributes; }
  // The 2.0 stream interface reads this from companion 0. It is 0 until attach succeeds.
  UInt16 getBytesPerInterval() const { return descriptor_.wBytesPerInterval; }

 private:
  IOUSBSuperSpeedEndpointCompanionDescriptor descriptor_{};
};

#pragma once
// A standard endpoint descriptor of an alternate setting.

#include <IOKit/IOReturn.h>
#include <IOKit/usb/USB.h>
#include <libkern/c++/OSObject.h>

class VelmorUSBAudioEndpoint3 : public OSObject {
  OSDeclareDefaultStructors(VelmorUSBAudioEndpoint3)

 public:
  static VelmorUSBAudioEndpoint3* withDescriptor(const IOUSBEndpointDescriptor* descriptor);
  // kIOReturnBadArgument without a descriptor or with bLength below 7.
  virtual IOReturn attach(const IOUSBEndpointDescriptor* descriptor);

  UInt8 getAddress() const { return descriptor_.bEndpointAddress; }
  UInt8 getAttributes() const { return descriptor_.bmAttributes; }
  UInt16 getMaxPacketSize() const { return descriptor_.wMaxPacketSize; }
  UInt8 getInterval() const { return descriptor_.bInterval; }
  UInt8 getRefresh() const { return refresh_; }
  UInt8 getSynchAddress() const { return synchAddress_; }

 private:
  IOUSBEndpointDescriptor descriptor_{};
  // bRefresh and bSynchAddress, only in the 9-byte Audio Class 1.0 form.
  UInt8 refresh_ = 0;
  UInt8 synchAddress_ = 0;
};

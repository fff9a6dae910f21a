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

  UInt8 getAddress() const { return m_descriptor.bEndpointAddress; }
  UInt8 getAttributes() const { return m_descriptor.bmAttributes; }
  UInt16 getMaxPacketSize() const { return m_descriptor.wMaxPacketSize; }
  UInt8 getInterval() const { return m_descriptor.bInterval; }
  UInt8 getRefresh() const { return m_refresh; }
  UInt8 getSynchAddress() const { return m_synchAddress; }

 private:
  IOUSBEndpointDescriptor m_descriptor{};
  // bRefresh and bSynchAddress, only in the 9-byte Audio Class 1.0 form.
  UInt8 m_refresh = 0;
  UInt8 m_synchAddress = 0;
};

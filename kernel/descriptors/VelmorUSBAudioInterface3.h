#pragma once
// One alternate setting of an interface: its standard descriptor (with the
// class, subclass and protocol as converted by the configuration), its
// endpoints and its SuperSpeed endpoint companions, in descriptor order.

#include <IOKit/IOReturn.h>
#include <IOKit/usb/USB.h>
#include <libkern/c++/OSArray.h>

#include "VelmorUSBAudioEndpoint3.h"
#include "VelmorUSBAudioEndpointCompanion3.h"

class VelmorUSBAudioInterface3 : public OSObject {
  OSDeclareDefaultStructors(VelmorUSBAudioInterface3)

 public:
  virtual IOReturn setEndpoint(const IOUSBEndpointDescriptor* descriptor);
  virtual UInt8 getLength() const;
  virtual UInt8 getDescriptorType() const;
  virtual UInt8 getInterfaceNumber() const;
  virtual UInt8 getAlternateSetting() const;
  virtual UInt8 getNumEndpoints() const;
  virtual UInt8 getInterfaceClass() const;
  virtual UInt8 getInterfaceSubClass() const;
  virtual UInt8 getInterfaceProtocol() const;
  // iInterface.
  virtual UInt8 getInterface() const;
  // The indexed getters answer false and leave the output alone when there
  // is no element at index.
  virtual bool getEndpointAddress(unsigned int index, UInt8* address) const;
  virtual bool getMaxPacketSize(unsigned int index, UInt16* size) const;
  virtual bool getInterval(unsigned int index, UInt8* interval) const;
  virtual bool getAttributes(unsigned int index, UInt8* attributes) const;
  virtual IOReturn setEndpointCompanion(
      const IOUSBSuperSpeedEndpointCompanionDescriptor* descriptor);
  virtual bool getBytesPerInterval(unsigned int index, UInt16* bytes) const;
  virtual const IOUSBInterfaceDescriptor* getInterfaceDescriptor() const;
  // kIOReturnBadArgument without a descriptor or one shorter than 9 bytes.
  virtual IOReturn attach(const IOUSBInterfaceDescriptor* descriptor);
  virtual VelmorUSBAudioEndpoint3* getEndpoint(unsigned int index) const;
  virtual VelmorUSBAudioEndpointCompanion3* getEndpointCompanion(unsigned int index) const;

 protected:
  void free() override;

 private:
  IOUSBInterfaceDescriptor interfaceDescriptor_{};
  OSArray* endpoints_ = nullptr;   // of VelmorUSBAudioEndpoint3
  OSArray* companions_ = nullptr;  // of VelmorUSBAudioEndpointCompanion3
};

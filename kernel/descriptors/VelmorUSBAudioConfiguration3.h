#pragma once
// The device's USB configuration as a tree: per interface number the list
// of its alternate settings (Audio Class 1.0 and 2.0 AudioControl and
// AudioStreaming interfaces, and the maker's vendor-class interfaces that
// are those in disguise), each with its endpoints and Audio Class data.

#include <IOKit/usb/USB.h>
#include <libkern/c++/OSArray.h>

#include "VelmorUSBAudioControlInterface3.h"
#include "VelmorUSBAudioStreamInterface3.h"

// Flag word bits.
enum : UInt32 { kVelmorUSBAudioConfigurationAudioClass2 = 0x1 };

class VelmorUSBAudioConfiguration3 : public OSObject {
  OSDeclareDefaultStructors(VelmorUSBAudioConfiguration3)

 public:
  // Class 1 (Audio) with subclass 1 or 2 after conversion, bLength 9 or more.
  virtual bool isTargetInterface(const IOUSBInterfaceDescriptor* descriptor) const;
  // Builds the tree: kIOReturnBadArgument without a descriptor (or with fewer
  // than 9 bytes); kIOReturnError when the tree exists, wTotalLength is below
  // 4, a descriptor has bLength 0, or there is no interface of interest;
  // kIOReturnNoMemory when the interface list cannot be made; otherwise the
  // first error of the walk. The walk stops at wTotalLength and at the end
  // of the bytes the descriptor came in (this form trusts wTotalLength).
  virtual IOReturn attach(const IOUSBConfigurationDescriptor* configurationDescriptor);
  IOReturn attach(const IOUSBConfigurationDescriptor* configurationDescriptor,
                  UInt32 bytesAvailable);
  virtual bool isValidSampleRate(UInt8 interfaceNumber, UInt8 alternateSetting, UInt32 rate) const;
  // The first streaming alternate setting, in descriptor order, that has the rate.
  virtual IOReturn selectAlternateSetting(UInt8 interfaceNumber, UInt32 rate,
                                          UInt8* alternateSetting) const;
  // The alternate-setting list of the interface number, or none.
  virtual OSArray* getInterface(UInt8 interfaceNumber) const;
  virtual VelmorUSBAudioInterface3* getInterface(UInt8 interfaceNumber,
                                                 UInt8 alternateSetting) const;
  virtual UInt8 getNumInterfaces() const;
  virtual UInt32 getNumAlternateSettings(UInt8 interfaceNumber) const;
  virtual VelmorUSBAudioControlInterface3* getControlInterface() const;
  virtual bool init(UInt16 vendorID, UInt16 productID, UInt16 releaseNumber);
  using OSObject::init;
  // Class, subclass and protocol, remapped by the vendor table for the
  // maker's vendor-class interfaces.
  virtual void convertInterfaceDescriptor(const IOUSBInterfaceDescriptor* descriptor,
                                          UInt8* interfaceClass, UInt8* subClass,
                                          UInt8* protocol) const;
  virtual IOReturn createInterface(const IOUSBInterfaceDescriptor* descriptor,
                                   VelmorUSBAudioInterface3** interface);
  virtual IOReturn parseInterfaceDescriptor(const IOUSBDescriptorHeader* descriptor);
  virtual IOReturn parseEndpointDescriptor(const IOUSBDescriptorHeader* descriptor);
  virtual IOReturn parseSSEndpointCompanionDescriptor(const IOUSBDescriptorHeader* descriptor);
  virtual IOReturn parseCSInterface(const IOUSBDescriptorHeader* descriptor);
  virtual IOReturn parseCSEndpoint(const IOUSBDescriptorHeader* descriptor);
  virtual IOReturn parseDescriptors(const UInt8* buffer, UInt32 start, UInt32 end);

  UInt32 getFlags() const { return __atomic_load_n(&flags_, __ATOMIC_SEQ_CST); }
  const IOUSBConfigurationDescriptor* getConfigurationDescriptor() const {
    return &configurationDescriptor_;
  }
  UInt16 getVendorID() const { return vendorID_; }
  UInt16 getProductID() const { return productID_; }
  UInt16 getReleaseNumber() const { return releaseNumber_; }

 protected:
  void free() override;

 private:
  struct VendorSpecificEntry {
    UInt8 subClass;
    bool protocol0200;  // protocol 0x20, or any other
    UInt8 toClass, toSubClass, toProtocol;
  };
  static const VendorSpecificEntry m_vendorSpecificTable[4];

  UInt16 vendorID_ = 0;
  UInt16 productID_ = 0;
  UInt16 releaseNumber_ = 0;
  IOUSBConfigurationDescriptor configurationDescriptor_{};
  volatile UInt32 flags_ = 0;
  OSArray* interfaceList_ = nullptr;  // of OSArray of VelmorUSBAudioInterface3
  // During the walk: where the following descriptors go (not retained).
  VelmorUSBAudioInterface3* currentInterface_ = nullptr;
  bool foundInterface_ = false;
};

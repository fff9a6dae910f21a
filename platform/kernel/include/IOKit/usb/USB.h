#pragma once
// USB descriptors and requests as they travel on the wire (packed, little
// endian), the host stack's result codes and speeds, and the standard
// descriptor walking functions.

#include <IOKit/IOReturn.h>
#include <libkern/OSTypes.h>

#define iokit_usbhost_err(code) (static_cast<IOReturn>(0xE0005000u | (code)))
#define kUSBHostReturnPipeStalled iokit_usbhost_err(0x0)

enum : UInt8 {
  kUSBHostConnectionSpeedLow = 0,
  kUSBHostConnectionSpeedFull = 1,
  kUSBHostConnectionSpeedHigh = 2,
  kUSBHostConnectionSpeedSuper = 3,
};

enum : UInt8 {
  kIOUSBDescriptorTypeDevice = 1,
  kIOUSBDescriptorTypeConfiguration = 2,
  kIOUSBDescriptorTypeString = 3,
  kIOUSBDescriptorTypeInterface = 4,
  kIOUSBDescriptorTypeEndpoint = 5,
  kIOUSBDescriptorTypeInterfaceAssociation = 11,
  kIOUSBDescriptorTypeSuperSpeedUSBEndpointCompanion = 0x30,
};

enum : UInt8 {
  kIOUSBEndpointTypeControl = 0,
  kIOUSBEndpointTypeIsochronous = 1,
  kIOUSBEndpointTypeBulk = 2,
  kIOUSBEndpointTypeInterrupt = 3,
  kIOUSBEndpointDirectionOut = 0x00,
  kIOUSBEndpointDirectionIn = 0x80,
};

// Standard requests and features used by the host stack.
enum : UInt8 {
  kIOUSBDeviceRequestGetStatus = 0,
  kIOUSBDeviceRequestClearFeature = 1,
  kIOUSBDeviceRequestGetDescriptor = 6,
  kIOUSBDeviceRequestGetConfiguration = 8,
  kIOUSBDeviceRequestSetConfiguration = 9,
  kIOUSBDeviceRequestSetInterface = 11,
  kIOUSBEndpointFeatureSelectorStall = 0,
};

enum : UInt32 { kUSBHostStandardRequestCompletionTimeout = 5000 };

#pragma pack(push, 1)
struct IOUSBDescriptorHeader {
  UInt8 bLength;
  UInt8 bDescriptorType;
};

struct IOUSBDeviceDescriptor {
  UInt8 bLength;
  UInt8 bDescriptorType;
  UInt16 bcdUSB;
  UInt8 bDeviceClass;
  UInt8 bDeviceSubClass;
  UInt8 bDeviceProtocol;
  UInt8 bMaxPacketSize0;
  UInt16 idVendor;
  UInt16 idProduct;
  UInt16 bcdDevice;
  UInt8 iManufacturer;
  UInt8 iProduct;
  UInt8 iSerialNumber;
  UInt8 bNumConfigurations;
};

struct IOUSBConfigurationDescriptor {
  UInt8 bLength;
  UInt8 bDescriptorType;
  UInt16 wTotalLength;
  UInt8 bNumInterfaces;
  UInt8 bConfigurationValue;
  UInt8 iConfiguration;
  UInt8 bmAttributes;
  UInt8 MaxPower;
};

struct IOUSBInterfaceDescriptor {
  UInt8 bLength;
  UInt8 bDescriptorType;
  UInt8 bInterfaceNumber;
  UInt8 bAlternateSetting;
  UInt8 bNumEndpoints;
  UInt8 bInterfaceClass;
  UInt8 bInterfaceSubClass;
  UInt8 bInterfaceProtocol;
  UInt8 iInterface;
};

struct IOUSBEndpointDescriptor {
  UInt8 bLength;
  UInt8 bDescriptorType;
  UInt8 bEndpointAddress;
  UInt8 bmAttributes;
  UInt16 wMaxPacketSize;
  UInt8 bInterval;
};

struct IOUSBSuperSpeedEndpointCompanionDescriptor {
  UInt8 bLength;
  UInt8 bDescriptorType;
  UInt8 bMaxBurst;
  UInt8 bmAttributes;
  UInt16 wBytesPerInterval;
};

struct IOUSBStringDescriptor {
  UInt8 bLength;
  UInt8 bDescriptorType;
  UInt8 bString[1];
};
#pragma pack(pop)

namespace StandardUSB {

#pragma pack(push, 1)
struct DeviceRequest {
  UInt8 bmRequestType;
  UInt8 bRequest;
  UInt16 wValue;
  UInt16 wIndex;
  UInt16 wLength;
};
#pragma pack(pop)

// The descriptor after current inside the configuration (the first one
// after the configuration descriptor when current is null); null at the end
// or at a descriptor that does not fit in wTotalLength.
const IOUSBDescriptorHeader* getNextDescriptor(const IOUSBConfigurationDescriptor* configuration,
                                               const IOUSBDescriptorHeader* current);
const IOUSBInterfaceDescriptor* getNextInterfaceDescriptor(
    const IOUSBConfigurationDescriptor* configuration, const IOUSBDescriptorHeader* current);
// The endpoints of one alternate setting: null at the next interface descriptor.
const IOUSBEndpointDescriptor* getNextEndpointDescriptor(
    const IOUSBConfigurationDescriptor* configuration, const IOUSBInterfaceDescriptor* interface,
    const IOUSBDescriptorHeader* current);

inline UInt8 getEndpointDirection(const IOUSBEndpointDescriptor* endpoint) {
  return endpoint->bEndpointAddress & 0x80;
}
inline UInt8 getEndpointType(const IOUSBEndpointDescriptor* endpoint) {
  return endpoint->bmAttributes & 0x03;
}
inline UInt8 getEndpointAddress(const IOUSBEndpointDescriptor* endpoint) {
  return endpoint->bEndpointAddress;
}

}  // namespace StandardUSB

typedef StandardUSB::DeviceRequest IOUSBDeviceRequest;

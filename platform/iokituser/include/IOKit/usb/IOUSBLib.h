#pragma once
// The USB device plug-in: IOCreatePlugInInterfaceForService on a USB device
// with kIOUSBDeviceUserClientTypeID, then QueryInterface for
// kIOUSBDeviceInterfaceID. Calls that change the device need it open.

#include <IOKit/IOCFPlugIn.h>

#define kIOUSBDeviceClassName "IOUSBDevice"
#define kUSBVendorID "idVendor"
#define kUSBProductID "idProduct"
#define kUSBDevicePropertyLocationID "locationID"

// 9DC7B780-9EC0-11D4-A54F-000A27052861
#define kIOUSBDeviceUserClientTypeID                                                            \
  CFUUIDGetConstantUUIDWithBytes(nullptr, 0x9D, 0xC7, 0xB7, 0x80, 0x9E, 0xC0, 0x11, 0xD4, 0xA5, \
                                 0x4F, 0x00, 0x0A, 0x27, 0x05, 0x28, 0x61)
// FE2FD52F-3B5A-473B-977B-AD99001EB3ED
#define kIOUSBDeviceInterfaceID                                                                 \
  CFUUIDGetConstantUUIDWithBytes(nullptr, 0xFE, 0x2F, 0xD5, 0x2F, 0x3B, 0x5A, 0x47, 0x3B, 0x97, \
                                 0x7B, 0xAD, 0x99, 0x00, 0x1E, 0xB3, 0xED)

typedef struct IOUSBDeviceInterface {
  IUNKNOWN_C_GUTS;
  // One client at a time: kIOReturnExclusiveAccess while another has it open.
  IOReturn (*USBDeviceOpen)(void* self);
  IOReturn (*USBDeviceClose)(void* self);
  IOReturn (*GetDeviceVendor)(void* self, UInt16* vendor);
  IOReturn (*GetDeviceProduct)(void* self, UInt16* product);
  IOReturn (*GetLocationID)(void* self, UInt32* locationID);
  // The current configuration value, 0 when unconfigured.
  IOReturn (*GetConfiguration)(void* self, UInt8* configNum);
  // A bus reset: the device stays the same service, unconfigured. It must
  // be open, and stays open.
  IOReturn (*ResetDevice)(void* self);
  // The device leaves the bus and comes back as a new service (terminate,
  // then publication); it must be open, and is closed by this.
  IOReturn (*USBDeviceReEnumerate)(void* self, UInt32 options);
} IOUSBDeviceInterface;

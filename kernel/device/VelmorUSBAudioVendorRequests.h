#pragma once
// The maker's vendor requests on the default pipe, shared by both device
// front-ends: the request itself with its time-out and stall retries, the
// current rate, the name lists (clock sources, channels) and the clock
// source's selection and read-back.

#include <IOKit/IOService.h>
#include <IOKit/usb/IOUSBHostDevice.h>
#include <libkern/c++/OSArray.h>
#include <libkern/c++/OSDictionary.h>

class VelmorUSBAudioVendorRequests {
 public:
  VelmorUSBAudioVendorRequests(IOUSBHostDevice* device, IOService* client)
      : device_(device), client_(client) {}

  // Time-out 5000 ms; on a stall, when asked, 3 retries 2 ms apart.
  IOReturn deviceRequest(StandardUSB::DeviceRequest& request, void* data, bool retryOnStall,
                         UInt32* bytesTransferred = nullptr) const;
  IOReturn vendorRequest(UInt8 requestType, UInt8 request, UInt16 value, UInt16 length, void* data,
                         bool retryOnStall, UInt32* bytesTransferred = nullptr) const;
  // Request 7, 3 bytes little endian; 0 on failure.
  IOReturn getDeviceCurrentSampleRate(UInt32* rate, bool retryOnStall) const;
  // Requests 3 (clock sources, up to 32) or 6 (channels): a new array that
  // ends at the first failed request or reply that is no name.
  OSArray* readNames(UInt8 request, UInt16 valueBase, UInt32 count) const;
  OSArray* getDeviceChannelNames(bool isInput, UInt32 count) const;
  // The count names of one stream into names as "InputChannel<n>" or
  // "OutputChannel<n>" from 1; only a complete set is added.
  void addChannelNames(bool isInput, UInt32 count, OSDictionary* names) const;
  OSArray* readClockSourceNames() const;
  // Request 5; with readBack, request 4 must then answer the index.
  IOReturn selectDeviceClockSource(UInt32 index, bool readBack) const;
  // Request 4; 255 (none) as -1.
  IOReturn getDeviceClockSource(SInt32* index, bool retryOnStall) const;

 private:
  IOUSBHostDevice* device_;
  IOService* client_;
};

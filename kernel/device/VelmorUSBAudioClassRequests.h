#pragma once
// The Audio Class requests on the default pipe, shared by both device
// front-ends: the 2.0 CUR and RANGE requests of an entity's control (only
// for an Audio Class 2.0 device), the sampling-frequency and valid
// alternate-settings controls built on them, and the 1.0 endpoint rate.

#include <IOKit/IOService.h>
#include <IOKit/usb/IOUSBHostDevice.h>

class VelmorUSBAudioClassRequests {
 public:
  VelmorUSBAudioClassRequests(IOUSBHostDevice* device, IOService* client, bool audioClass2)
      : device_(device), client_(client), audioClass2_(audioClass2) {}

  IOReturn classRequest(UInt8 requestType, UInt8 request, UInt8 interfaceNumber, UInt8 entity,
                        UInt8 controlSelector, UInt8 channel, UInt16 length, void* data,
                        UInt32* bytesTransferred = nullptr) const;
  // The CUR read of length 2 or 4.
  IOReturn getCurrentSetting(UInt8 interfaceNumber, UInt8 entity, UInt8 controlSelector,
                             UInt8 channel, UInt16 length, UInt32* value) const;
  IOReturn getCurrentSettingAttribute(UInt8 interfaceNumber, UInt8 entity, UInt8 controlSelector,
                                      UInt8 channel, UInt16* value) const;
  IOReturn getCurrentSettingAttribute(UInt8 interfaceNumber, UInt8 entity, UInt8 controlSelector,
                                      UInt8 channel, UInt32* value) const;
  IOReturn setCurrentSettingAttribute(UInt8 interfaceNumber, UInt8 entity, UInt8 controlSelector,
                                      UInt8 channel, UInt32 value) const;
  // Without a buffer: reads the first 14 bytes and answers the block's size.
  // With one: reads *size bytes and answers in *size the bytes received.
  IOReturn getRangeAttribute(UInt8 interfaceNumber, UInt8 entity, UInt8 controlSelector,
                             UInt8 channel, UInt32* size, UInt8* buffer) const;
  // On success *block holds *blockSize bytes (IOMalloc; the caller frees it).
  // On failure nothing is left allocated and *block is null.
  IOReturn getSamplingFrequencyControlRange(UInt8 interfaceNumber, UInt8 clockID, UInt8** block,
                                            UInt32* blockSize) const;
  IOReturn getSamplingFrequencyControlCurrent(UInt8 interfaceNumber, UInt8 clockID,
                                              UInt32* rate) const;
  IOReturn setSamplingFrequencyControlCurrent(UInt8 interfaceNumber, UInt8 clockID,
                                              UInt32 rate) const;
  IOReturn getValidAlternateSettingsControl(UInt8 interfaceNumber, UInt8 entity, UInt8* mask) const;
  IOReturn setDeviceSampleRate(UInt32 rate, UInt8 endpointAddress, bool retryOnStall) const;

 private:
  IOUSBHostDevice* device_;
  IOService* client_;
  bool audioClass2_;
};

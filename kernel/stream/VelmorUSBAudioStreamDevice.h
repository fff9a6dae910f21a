#pragma once
// What the isochronous streams ask of the device they belong to, whichever
// front-end presents it: the descriptor model and personality, the rate
// and alternate-setting requests, the error word, and where the rings are
// shared (a front-end without a user client shares none).

#include <IOKit/IOBufferMemoryDescriptor.h>
#include <IOKit/usb/IOUSBHostDevice.h>
#include <libkern/c++/OSArray.h>

#include "VelmorUSBAudioClockRequests.h"

class VelmorUSBAudioConfiguration3;
struct USDStatusBlock;

class VelmorUSBAudioStreamDevice : public VelmorUSBAudioClockRequests {
 public:
  virtual VelmorUSBAudioConfiguration3* getConfiguration() = 0;
  virtual UInt32 getRecoveryFlags() const = 0;
  virtual OSArray* getSampleRateArray() = 0;
  virtual IOUSBHostDevice* getUSBDevice() const = 0;
  virtual IOReturn getValidAlternateSettingsControl(UInt8 interfaceNumber, UInt8 entity,
                                                    UInt8* mask) = 0;
  virtual IOReturn setDeviceSampleRate(UInt32 rate, UInt8 endpointAddress, bool retryOnStall) = 0;
  virtual bool hasStreamError() const = 0;
  // Sets bit 0 of the error word; true when it was clear before.
  virtual bool raiseStreamError() = 0;
  virtual void eraseOutputSampleBuffer() = 0;
  // Null when the device shares no status block.
  virtual USDStatusBlock* getStatusBlock() const = 0;
  virtual void setSampleBufferUSD(IOBufferMemoryDescriptor* buffer, UInt32 direction) = 0;

 protected:
  ~VelmorUSBAudioStreamDevice() = default;
};

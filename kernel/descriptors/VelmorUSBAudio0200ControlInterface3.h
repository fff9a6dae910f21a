#pragma once
// An Audio Class 2.0 AudioControl interface with its clock sources in
// descriptor order. Clock indexes count from 1: index 1 is the first clock
// source descriptor, whatever its bClockID.

#include "VelmorUSBAudioClockRequests.h"
#include "VelmorUSBAudioClockSource3.h"
#include "VelmorUSBAudioControlInterface3.h"

struct IOUSBDescriptorHeader;

class VelmorUSBAudio0200ControlInterface3 : public VelmorUSBAudioControlInterface3 {
  OSDeclareDefaultStructors(VelmorUSBAudio0200ControlInterface3)

 public:
  // bLength 8 or more; else kIOReturnBadArgument.
  virtual IOReturn setClockSource(const IOUSBDescriptorHeader* descriptor);
  // None for index 0 or past the last clock source.
  virtual VelmorUSBAudioClockSource3* getClockSource(UInt32 clockIndex) const;
  // External clocks: the current rate equals rate. Internal fixed and
  // programmable clocks: a RANGE subrange holds rate. Others: false.
  virtual bool isAvailableSampleRate(VelmorUSBAudioClockRequests* device, UInt32 clockIndex,
                                     UInt32 rate) const;
  // These three use clock index 1.
  virtual bool isAvailableSampleRate(VelmorUSBAudioClockRequests* device, UInt32 rate) const;
  virtual IOReturn getCurrentSampleRate(VelmorUSBAudioClockRequests* device, UInt32* rate) const;
  virtual IOReturn setCurrentSampleRate(VelmorUSBAudioClockRequests* device, UInt32 rate) const;
  virtual UInt32 getNumOfClockSources() const;

 protected:
  void free() override;

 private:
  OSArray* clockSources_ = nullptr;  // of VelmorUSBAudioClockSource3
};

#pragma once
// The USB frame clock as both device front-ends sample it on their service
// timer: the reference frame and its time, and the smoothed length of a
// frame, under one lock that the time-stamp computation on the USB
// completion context shares.

#include <IOKit/IOLocks.h>
#include <IOKit/usb/IOUSBHostDevice.h>

#include "FirFilter.h"

class VelmorUSBAudioFrameClock {
 public:
  bool init();
  void free();

  // With waitForEdge: the frame number just after it changed, read within
  // 10 µs, and the time of that read.
  static IOReturn getCurrentFrameNumber(IOUSBHostDevice* device, UInt64* frame, UInt64* time,
                                        bool waitForEdge);
  // False when the frame number could not be read.
  bool sample(IOUSBHostDevice* device);
  void clear();
  // The host time in nanoseconds of frame, less the part of it that lies
  // after position of units.
  UInt64 calcTimeStamp(UInt64 frame, UInt32 position, UInt32 units);

 private:
  IOLock* lock_ = nullptr;
  UInt64 lastFrame_ = 0;
  UInt64 lastFrameTime_ = 0;
  UInt64 referenceFrame_ = 0;
  UInt64 referenceTimeNanos_ = 0;
  UInt64 nanosPerFrame_ = 0;
  FirFilter nanosPerFrameFilter_;
};

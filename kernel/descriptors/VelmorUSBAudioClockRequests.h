#pragma once
// The Audio Class 2.0 clock requests the descriptor model needs from the
// device: the sampling-frequency CUR and RANGE requests of a clock entity
// on the AudioControl interface. The device implements them.

#include <IOKit/IOReturn.h>

class VelmorUSBAudioClockRequests {
 public:
  // A RANGE block: a 16-bit count and count subranges of (minimum, maximum,
  // resolution), 32 bits each, little endian. On success *block is allocated
  // with IOMalloc, *blockSize is the number of bytes the device sent (no more
  // than were allocated), and the caller frees the block. On failure the
  // implementation has freed whatever it allocated and *block is null.
  virtual IOReturn getSamplingFrequencyControlRange(UInt8 interfaceNumber, UInt8 clockID,
                                                    UInt8** block, UInt32* blockSize) = 0;
  virtual IOReturn getSamplingFrequencyControlCurrent(UInt8 interfaceNumber, UInt8 clockID,
                                                      UInt32* rate) = 0;
  virtual IOReturn setSamplingFrequencyControlCurrent(UInt8 interfaceNumber, UInt8 clockID,
                                                      UInt32 rate) = 0;

 protected:
  ~VelmorUSBAudioClockRequests() = default;
};

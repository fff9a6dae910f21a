#pragma once
// An AudioStreaming alternate setting. The class-specific descriptors are
// kept by the Audio Class 1.0 and 2.0 subclasses; what depends only on the
// endpoints (direction, synchronisation, packet size, interval) is answered
// here from the first endpoint present.

#include <IOKit/audio/IOAudioTypes.h>

#include "VelmorUSBAudioInterface3.h"

struct IOUSBDescriptorHeader;

class VelmorUSBAudioStreamInterface3 : public VelmorUSBAudioInterface3 {
  OSDeclareDefaultStructors(VelmorUSBAudioStreamInterface3)

 public:
  // Class-specific descriptors; here kIOReturnUnsupported.
  virtual IOReturn setGeneral(const IOUSBDescriptorHeader* descriptor);
  virtual IOReturn setFormatType(const IOUSBDescriptorHeader* descriptor);
  virtual bool isAvailableSampleRate(UInt32 rate) const;
  virtual UInt8 getChannels() const;
  virtual UInt8 getBytesPerSample() const;
  virtual UInt8 getBitResolution() const;
  virtual UInt8 getFormatType() const;
  // Bit 7 of the first endpoint's address.
  virtual bool isInput() const;
  // Isochronous packets per 1 ms frame at the given speed.
  virtual UInt32 getTransactionsPerUSBFrame(UInt8 speed) const;
  // wMaxPacketSize of the first endpoint, all 16 bits; 0 without one.
  virtual UInt16 getMaxPacketSize() const;
  virtual UInt16 getBytesPerInterval() const;
  virtual bool findEndpointAddress(UInt8* address) const;
  virtual IOReturn setAudioDataEndpoint(const IOUSBDescriptorHeader* descriptor);
  virtual bool hasSampleFreqControl() const;
  // bmAttributes & 0x0C of the first endpoint.
  virtual UInt8 getSynchronizationType() const;
  virtual void makeAudioStreamFormat(IOAudioStreamFormat* format, UInt32 channels,
                                     UInt32 driverTag) const;

  using VelmorUSBAudioInterface3::getBytesPerInterval;
  using VelmorUSBAudioInterface3::getMaxPacketSize;

 protected:
  // Bytes per sample of a container of subframeSize bytes for bitResolution bits.
  static UInt8 bytesPerSample(UInt8 subframeSize, UInt8 bitResolution);
};

#pragma once
// An Audio Class 2.0 AudioStreaming alternate setting: the 16-byte AS
// general descriptor, the Type I format type descriptor and the 8-byte
// isochronous data endpoint descriptor. Its rates come from the clock
// source, so every rate is available here.

#include "VelmorUSBAudioStreamInterface3.h"

class VelmorUSBAudio0200StreamInterface3 : public VelmorUSBAudioStreamInterface3 {
  OSDeclareDefaultStructors(VelmorUSBAudio0200StreamInterface3)

 public:
  // bLength 16 or more, type 0x24, subtype 1; else kIOReturnBadArgument.
  IOReturn setGeneral(const IOUSBDescriptorHeader* descriptor) override;
  // bLength 6 or more, type 0x24, subtype 2 (kIOReturnBadArgument), format
  // type 1 (kIOReturnUnsupported).
  IOReturn setFormatType(const IOUSBDescriptorHeader* descriptor) override;
  bool isAvailableSampleRate(UInt32) const override { return true; }
  UInt8 getChannels() const override { return general_.bNrChannels; }
  UInt8 getBytesPerSample() const override;
  UInt8 getBitResolution() const override { return formatType_.bBitResolution; }
  UInt8 getFormatType() const override { return formatType_.bFormatType; }
  // wBytesPerInterval of the first companion, 0 without one.
  UInt16 getBytesPerInterval() const override;
  // bLength 8 or more; else kIOReturnBadArgument.
  IOReturn setAudioDataEndpoint(const IOUSBDescriptorHeader* descriptor) override;
  bool hasSampleFreqControl() const override { return false; }
  virtual UInt8 getChannelStringIndex() const { return general_.iChannelNames; }

  using VelmorUSBAudioStreamInterface3::getBytesPerInterval;

 private:
  struct General {
    UInt8 bLength, bDescriptorType, bDescriptorSubtype, bTerminalLink, bmControls, bFormatType;
    UInt32 bmFormats;
    UInt8 bNrChannels;
    UInt32 bmChannelConfig;
    UInt8 iChannelNames;
  };
  struct FormatType {
    UInt8 bLength, bDescriptorType, bDescriptorSubtype, bFormatType, bSubslotSize, bBitResolution;
  };
  struct DataEndpoint {
    UInt8 bLength, bDescriptorType, bDescriptorSubtype, bmAttributes, bmControls, bLockDelayUnits;
    UInt16 wLockDelay;
  };

  General general_{};
  FormatType formatType_{};
  DataEndpoint dataEndpoint_{};
};

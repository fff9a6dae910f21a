#pragma once
// An Audio Class 1.0 AudioStreaming alternate setting: the AS general
// descriptor, the Type I format type descriptor with its sample-rate table,
// and the class-specific isochronous data endpoint descriptor.

#include "VelmorUSBAudioStreamInterface3.h"

class VelmorUSBAudio0100StreamInterface3 : public VelmorUSBAudioStreamInterface3 {
  OSDeclareDefaultStructors(VelmorUSBAudio0100StreamInterface3)

 public:
  // bLength 7 or more, type 0x24, subtype 1; else kIOReturnBadArgument.
  IOReturn setGeneral(const IOUSBDescriptorHeader* descriptor) override;
  // bLength 11 or more, type 0x24, subtype 2 (kIOReturnBadArgument), format
  // type 1 (kIOReturnUnsupported). The rate table holds only the complete
  // 3-byte entries inside bLength.
  IOReturn setFormatType(const IOUSBDescriptorHeader* descriptor) override;
  // Continuous (bSamFreqType 0): lower <= rate <= upper; else one of the rates.
  bool isAvailableSampleRate(UInt32 rate) const override;
  UInt8 getChannels() const override { return formatType_.bNrChannels; }
  UInt8 getBytesPerSample() const override;
  UInt8 getBitResolution() const override { return formatType_.bBitResolution; }
  UInt8 getFormatType() const override { return formatType_.bFormatType; }
  // bLength 7 or more; else kIOReturnBadArgument.
  IOReturn setAudioDataEndpoint(const IOUSBDescriptorHeader* descriptor) override;
  // Bit 0 of the isochronous data endpoint's bmAttributes.
  bool hasSampleFreqControl() const override { return dataEndpoint_.bmAttributes & 0x01; }

  UInt32 getNumSampleRates() const { return sampleRateCount_; }
  UInt32 getSampleRate(UInt32 index) const;

 protected:
  void free() override;

 private:
  struct General {
    UInt8 bLength, bDescriptorType, bDescriptorSubtype, bTerminalLink, bDelay;
    UInt16 wFormatTag;
  };
  struct FormatType {
    UInt8 bLength, bDescriptorType, bDescriptorSubtype, bFormatType, bNrChannels, bSubframeSize,
        bBitResolution, bSamFreqType;
    UInt8 tSamFreq[6];
  };
  struct DataEndpoint {
    UInt8 bLength, bDescriptorType, bDescriptorSubtype, bmAttributes, bLockDelayUnits;
    UInt16 wLockDelay;
  };
  void freeSampleRates();

  General general_{};
  FormatType formatType_{};
  UInt32* sampleRates_ = nullptr;  // owned, IOMalloc
  UInt32 sampleRateCount_ = 0;
  DataEndpoint dataEndpoint_{};
};

#pragma once
// The input-only THRU slice from the channels behind pair index up to the
// first "NA"; its output stream announces 2 channels, and output is
// accepted and ignored.

#include "VQUSBAudioSubDevice.h"

class VQUSBAudioDeviceI : public VQUSBAudioSubDevice {
 public:
  using VQUSBAudioSubDevice::VQUSBAudioSubDevice;

  void DoIOOperation(AudioObjectID inStreamObjectID, UInt32 inOperationID,
                     UInt32 inIOBufferFrameSize, const AudioServerPlugInIOCycleInfo& inIOCycleInfo,
                     void* ioMainBuffer, void* ioSecondaryBuffer) override;

 protected:
  UInt32 SliceChannels(bool inIsInput) override {
    return inIsInput ? _HW_GetVirtualNumChannels(true) : 0;
  }
  UInt32 StreamChannels(bool inIsInput) override { return inIsInput ? SliceChannels(true) : 2; }
  std::span<const Override> PropertyOverrides(Target inTarget) const override;
};

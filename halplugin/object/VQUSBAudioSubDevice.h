#pragma once
// One slice of a kernel device presented as a Core Audio device of its own.
// Siblings share the kernel device, its rings and its clock; each has its
// own ids, connection, notification port, run count and mute timer. The
// index says which channels the slice starts at: pair index, so channel
// 2 × index counted from 0.
//
// Each class answers its own selectors through PropertyOverrides; every
// other selector, and every set, is the device class's.

#include "VQUSBAudioDevice.h"

class VQUSBAudioSubDevice : public VQUSBAudioDevice {
 public:
  // Takes over the caller's reference to the kernel device and adds one of
  // its own, dropped again in the destructor.
  VQUSBAudioSubDevice(AudioObjectID inObjectID, io_object_t inKernelDevice, UInt32 inIndex);
  ~VQUSBAudioSubDevice() override;

  UInt32 GetIndex() const { return mIndex; }

 protected:
  using Request = VQUSBAudioDeviceProperties::Request;
  using Value = VQUSBAudioDeviceProperties::Value;
  using Override = VQUSBAudioDeviceProperties::Override;
  using Target = VQUSBAudioDeviceProperties::Target;

  // The slice's first channel, counted from 0.
  UInt32 FirstChannel() const { return 2 * mIndex; }
  // The channels from the slice's first up to the first one named "NA".
  UInt32 _HW_GetVirtualNumChannels(bool inIsInput) override {
    return ChannelsBeforeNA(inIsInput, FirstChannel());
  }
  // The channels of each direction that IO copies.
  virtual UInt32 SliceChannels(bool inIsInput) = 0;
  UInt32 StreamChannels(bool inIsInput) override { return SliceChannels(inIsInput); }

  // The slices from each stream's own sample width.
  Slices _HW_ComputeSlices(UInt32 inVirtualInputFrameBytes) override;
  void CopyFromInputRing(UInt32 inStart, UInt32 inFrameCount, void* outBuffer) override;
  void CopyToOutputRing(UInt32 inStart, UInt32 inFrameCount, const void* inBuffer) override;

  // Readers the classes share.
  // The stereo (or slice) current format: signed integer, aligned high when
  // the width exceeds the depth, else packed, whatever the mixability.
  static AudioStreamBasicDescription IntegerFormat(const Request& inRequest, Float64 inRate);
  static void ReadIntegerFormat(const Request& inRequest, Value& outValue);
  // A list of that one format at the rate shadow; the slot stays zero-filled
  // while the rate shadow is 0.
  static void ReadOneRangedFormat(const Request& inRequest, Value& outValue);
  // Streams of one integer format: both current formats, and with the
  // lists, both lists of that format alone.
  static std::span<const Override> IntegerFormatStreams(bool inWithLists);
  // 'nsr#': only the rate shadow.
  static void ReadCurrentRate(const Request& inRequest, Value& outValue);
  // 'muid': the user-client front-end of the first generation, whatever the
  // recovery flags.
  static void ReadModelUID(const Request& inRequest, Value& outValue);
  // 'lchn': the engine's name of the slice's channel of that element.
  static void ReadSliceChannelName(const Request& inRequest, Value& outValue);
  // The device class's name, or the kernel device's UID, in a format with
  // one %@ (and a number where the format has a %d); null when there is none.
  static CFStringRef CopyNamed(VQUSBAudioDevice& inDevice, CFStringRef inFormat);
  static CFStringRef CopyUID(VQUSBAudioDevice& inDevice, CFStringRef inFormat, UInt32 inNumber = 0);

  // The kernel device's current "clock source", 0 when it has none.
  UInt32 ReadClockSource();

  // A class's own readers of the target, from its device, stream and
  // control lists.
  static std::span<const Override> ForTarget(Target inTarget, std::span<const Override> inDevice,
                                             std::span<const Override> inStreams = {},
                                             std::span<const Override> inControl = {});

  static VQUSBAudioSubDevice& Of(const Request& inRequest) {
    return static_cast<VQUSBAudioSubDevice&>(inRequest.mDevice);
  }

 private:
  UInt32 mIndex;
  VQUSBAudioIOKitObject mKernelDeviceReference;
};

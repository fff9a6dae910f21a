/*
 * Supplies what one slice of a kernel device works out for itself: its byte ranges in the rings,
 * its integer stream formats and its names. Sample widths and channel counts give the byte ranges,
 * and the ring copies use the ones kept in mSlices. Property requests take a separate path: the
 * static readers go into Override lists, ForTarget picks the list for the request's target, and a
 * reader reaches its device through Of. The widths and depths behind a format, and the clock
 * source, are read under the device's mStateMutex.
 */
#include "VQUSBAudioSubDevice.h"

#include <CoreFoundation/CFString.h>

VQUSBAudioSubDevice::VQUSBAudioSubDevice(AudioObjectID inObjectID, io_object_t inKernelDevice,
                                         UInt32 inIndex)
    : VQUSBAudioDevice(inObjectID, inKernelDevice), mIndex(inIndex) {
  // The base class is already constructed here, so GetIOKitObject has the kernel device to give.
  // The Retain pairs with the Release in the destructor.
  mKernelDeviceReference = GetIOKitObject();
  mKernelDeviceReference.Retain();
}

VQUSBAudioSubDevice::~VQUSBAudioSubDevice() {
  mKernelDeviceReference.Release();
}

UInt32 VQUSBAudioSubDevice::ReadClockSource() {
  CAMutex::Locker state(mStateMutex);
  UInt32 current = 0;
  mKernelDeviceReference.CopyProperty_UInt32(CFSTR("clock source"), current);
  return current;
}

// The passed frame size is ignored, because each direction has a sample width of its own. A slice
// with index 1, two channels and 24-bit samples takes 2 * 24 / 8 = 6 bytes at offset 2 * 24 / 8 =
// 6; with 32-bit samples both become 8. Multiplying before dividing keeps the bits that width / 8
// alone would drop.
VQUSBAudioDevice::Slices VQUSBAudioSubDevice::_HW_ComputeSlices(UInt32) {
  const UInt32 inputWidth = StreamBitWidth(true);
  const UInt32 outputWidth = StreamBitWidth(false);
  return {SliceChannels(true) * inputWidth / 8, FirstChannel() * inputWidth / 8,
          SliceChannels(false) * outputWidth / 8, FirstChannel() * outputWidth / 8};
}

// The ring also carries the siblings' channels, so offset and byte count together limit the copy
// to this slice's part of the frames.
void VQUSBAudioSubDevice::CopyFromInputRing(UInt32 inStart, UInt32 inFrameCount, void* outBuffer) {
  mInputRing.ReadSlices(inStart, inFrameCount, mSlices.mInputOffset, mSlices.mInputBytes,
                        outBuffer);
}

void VQUSBAudioSubDevice::CopyToOutputRing(UInt32 inStart, UInt32 inFrameCount,
                                           const void* inBuffer) {
  // The siblings write to the same ring: a byte count or offset that doesn't match this slice
  // would overwrite their samples.
  mOutputRing.WriteSlices(inStart, inFrameCount, mSlices.mOutputOffset, mSlices.mOutputBytes,
                          inBuffer);
}

AudioStreamBasicDescription VQUSBAudioSubDevice::IntegerFormat(const Request& inRequest,
                                                               Float64 inRate) {
  VQUSBAudioSubDevice& device = Of(inRequest);
  // Depth and width are read under one lock, so the flags describe a pair that belongs together.
  CAMutex::Locker state(device.mStateMutex);
  const bool isInput = inRequest.mTarget == Target::InputStream;
  const UInt32 depth = device.StreamBitDepth(isInput);
  // A 24-bit sample in a 32-bit slot is aligned high; a 24-bit sample in 24 bits is packed.
  const UInt32 flags = device.StreamBitWidth(isInput) > depth
                           ? VQUSBAudioDeviceProperties::kFlagsAlignedHigh
                           : VQUSBAudioDeviceProperties::kFlagsPackedInteger;
  return VQUSBAudioDeviceProperties::StreamFormat(device, isInput, inRate, flags, depth);
}

void VQUSBAudioSubDevice::ReadIntegerFormat(const Request& inRequest, Value& outValue) {
  VQUSBAudioDeviceProperties::Put(
      outValue, IntegerFormat(inRequest, Float64(inRequest.mDevice.GetSampleRateShadow())));
}

void VQUSBAudioSubDevice::ReadOneRangedFormat(const Request& inRequest, Value& outValue) {
  AudioStreamRangedDescription entry{};
  // One read of the shadow, so the format and its range agree.
  const Float64 rate = Float64(inRequest.mDevice.GetSampleRateShadow());
  // At 48000 the range runs from 48000 to 48000. The list has one entry in either case.
  if (rate > 0) entry = {IntegerFormat(inRequest, rate), {rate, rate}};
  const AudioStreamRangedDescription list[] = {entry};
  VQUSBAudioDeviceProperties::PutList<AudioStreamRangedDescription>(outValue, list);
}

std::span<const VQUSBAudioSubDevice::Override> VQUSBAudioSubDevice::IntegerFormatStreams(
    bool inWithLists) {
  // The order matters: the short span is the first two entries, so the current formats must stay
  // ahead of the lists. The array is static because the spans outlive the call.
  static const Override streams[] = {
      {kAudioStreamPropertyPhysicalFormat, nullptr, ReadIntegerFormat, nullptr},
      {kAudioStreamPropertyVirtualFormat, nullptr, ReadIntegerFormat, nullptr},
      {kAudioStreamPropertyAvailablePhysicalFormats, nullptr, ReadOneRangedFormat, nullptr},
      {kAudioStreamPropertyAvailableVirtualFormats, nullptr, ReadOneRangedFormat, nullptr},
  };
  return inWithLists ? std::span<const Override>(streams) : std::span<const Override>(streams, 2);
}

void VQUSBAudioSubDevice::ReadCurrentRate(const Request& inRequest, Value& outValue) {
  const Float64 rate = Float64(inRequest.mDevice.GetSampleRateShadow());
  // The range has equal ends. A shadow of 0 still yields one entry, from 0 to 0.
  const AudioValueRange list[] = {{rate, rate}};
  VQUSBAudioDeviceProperties::PutList<AudioValueRange>(outValue, list);
}

void VQUSBAudioSubDevice::ReadModelUID(const Request&, Value& outValue) {
  VQUSBAudioDeviceProperties::PutCF(
      outValue, CFStringCreateWithCString(nullptr, "VelmorUSBAudioDevice2:Velmor Quenhardt USB",
                                          kCFStringEncodingUTF8));
}

void VQUSBAudioSubDevice::ReadSliceChannelName(const Request& inRequest, Value& outValue) {
  VQUSBAudioSubDevice& device = Of(inRequest);
  // Elements count from 1 and FirstChannel from 0, so the sum counts from 1 across the whole
  // kernel device: with index 1, elements 1 and 2 ask for channels 3 and 4. A scope other than
  // input is looked up as output.
  VQUSBAudioDeviceProperties::PutCF(
      outValue, VQUSBAudioDeviceProperties::CopyChannelName(
                    device, inRequest.mAddress.mScope == kAudioObjectPropertyScopeInput,
                    device.FirstChannel() + inRequest.mAddress.mElement));
}

CFStringRef VQUSBAudioSubDevice::CopyNamed(VQUSBAudioDevice& inDevice, CFStringRef inFormat) {
  // The wrapper releases the copied name on return; the new string belongs to the caller.
  CACFString name(VQUSBAudioDeviceProperties::CopyDeviceName(inDevice));
  if (!name.GetCFString()) return nullptr;
  return CFStringCreateWithFormat(nullptr, nullptr, inFormat, name.GetCFString());
}

CFStringRef VQUSBAudioSubDevice::CopyUID(VQUSBAudioDevice& inDevice, CFStringRef inFormat,
                                         UInt32 inNumber) {
  CACFString uid(inDevice.CopyDeviceUID());
  if (!uid.GetCFString()) return nullptr;
  // A format without %d leaves the number unused, which is why callers may omit it.
  return CFStringCreateWithFormat(nullptr, nullptr, inFormat, uid.GetCFString(), int(inNumber));
}

std::span<const VQUSBAudioSubDevice::Override> VQUSBAudioSubDevice::ForTarget(
    Target inTarget, std::span<const Override> inDevice, std::span<const Override> inStreams,
    std::span<const Override> inControl) {
  switch (inTarget) {
    case Target::Device:
      return inDevice;
    case Target::InputStream:
    case Target::OutputStream:
      return inStreams;
    case Target::Control:
      return inControl;
  }
  // A target outside the cases has no readers here and gets an empty list.
  return {};
}

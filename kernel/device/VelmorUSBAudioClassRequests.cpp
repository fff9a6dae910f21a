/*
 * Turns reads and writes of audio controls into control requests on the default pipe. The 2.0
 * helpers first check the class flag, then meet in classRequest, which packs the setup fields and
 * sends them through VelmorUSBAudioVendorRequests. The 1.0 endpoint rate builds its own setup and
 * skips that check. A range is read in two passes, one for the size and one for the data. The
 * requests change no member, so they depend on each other only through the device.
 */
#include "VelmorUSBAudioClassRequests.h"

#include <IOKit/IOLib.h>

#include <cstring>

#include "AudioClassDescriptors.h"
#include "VelmorUSBAudioVendorRequests.h"

namespace {

// A RANGE block is a 2-byte count followed by subranges of 12 bytes: minimum, maximum and
// resolution, 4 bytes each. The 14 bytes therefore cover the count and the first subrange.
constexpr UInt32 kRangeHeaderLength = 14;
constexpr UInt32 kRangeSubrangeLength = 12;

enum : UInt8 { kClassIn = 0xA1, kClassOut = 0x21 };
enum : UInt8 { kRequestCur = 1, kRequestRange = 2 };
enum : UInt8 { kSamplingFrequencyControl = 1, kValidAlternateSettingsControl = 2 };

}  // namespace

IOReturn VelmorUSBAudioClassRequests::classRequest(UInt8 requestType, UInt8 request,
                                                   UInt8 interfaceNumber, UInt8 entity,
                                                   UInt8 controlSelector, UInt8 channel,
                                                   UInt16 length, void* data,
                                                   UInt32* bytesTransferred) const {
  // The selector goes in the high byte of wValue above the channel, the entity in the high byte of
  // wIndex above the interface. Selector 1 on channel 0 gives 0x0100; entity 5 on interface 2
  // gives 0x0502.
  StandardUSB::DeviceRequest setup{requestType, request,
                                   static_cast<UInt16>(controlSelector << 8 | channel),
                                   static_cast<UInt16>(entity << 8 | interfaceNumber), length};
  return VelmorUSBAudioVendorRequests(device_, client_)
      .deviceRequest(setup, data, true, bytesTransferred);
}

IOReturn VelmorUSBAudioClassRequests::getCurrentSetting(UInt8 interfaceNumber, UInt8 entity,
                                                        UInt8 controlSelector, UInt8 channel,
                                                        UInt16 length, UInt32* value) const {
  if (!audioClass2_) return kIOReturnUnsupported;
  // The buffer limits length to 4. Any length other than 2 is decoded as a 32-bit value.
  UInt8 bytes[4] = {};
  IOReturn result = classRequest(kClassIn, kRequestCur, interfaceNumber, entity, controlSelector,
                                 channel, length, bytes);
  // The caller's value is written only on success, so it keeps its old content after a failed
  // request.
  if (result == kIOReturnSuccess && value) *value = length == 2 ? readLE16(bytes) : readLE32(bytes);
  return result;
}

IOReturn VelmorUSBAudioClassRequests::getCurrentSettingAttribute(UInt8 interfaceNumber,
                                                                 UInt8 entity,
                                                                 UInt8 controlSelector,
                                                                 UInt8 channel,
                                                                 UInt16* value) const {
  // The 2-byte read goes through a 32-bit local because getCurrentSetting writes a UInt32, which
  // would run past the caller's UInt16.
  UInt32 wide = 0;
  IOReturn result = getCurrentSetting(interfaceNumber, entity, controlSelector, channel, 2, &wide);
  if (result == kIOReturnSuccess && value) *value = static_cast<UInt16>(wide);
  return result;
}

IOReturn VelmorUSBAudioClassRequests::getCurrentSettingAttribute(UInt8 interfaceNumber,
                                                                 UInt8 entity,
                                                                 UInt8 controlSelector,
                                                                 UInt8 channel,
                                                                 UInt32* value) const {
  return getCurrentSetting(interfaceNumber, entity, controlSelector, channel, 4, value);
}

IOReturn VelmorUSBAudioClassRequests::setCurrentSettingAttribute(
    UInt8 interfaceNumber, UInt8 entity, UInt8 controlSelector, UInt8 channel, UInt32 value) const {
  if (!audioClass2_) return kIOReturnUnsupported;
  // The bytes are laid out by shifts in USB's little-endian order: 48000, which is 0xBB80, is sent
  // as 80 BB 00 00.
  UInt8 bytes[4] = {static_cast<UInt8>(value), static_cast<UInt8>(value >> 8),
                    static_cast<UInt8>(value >> 16), static_cast<UInt8>(value >> 24)};
  return classRequest(kClassOut, kRequestCur, interfaceNumber, entity, controlSelector, channel,
                      sizeof(bytes), bytes);
}

IOReturn VelmorUSBAudioClassRequests::getRangeAttribute(UInt8 interfaceNumber, UInt8 entity,
                                                        UInt8 controlSelector, UInt8 channel,
                                                        UInt32* size, UInt8* buffer) const {
  if (!audioClass2_) return kIOReturnUnsupported;
  if (!size) return kIOReturnBadArgument;
  if (!buffer) {
    UInt8 head[kRangeHeaderLength] = {};
    UInt32 received = 0;
    IOReturn result = classRequest(kClassIn, kRequestRange, interfaceNumber, entity,
                                   controlSelector, channel, sizeof(head), head, &received);
    if (result != kIOReturnSuccess) return result;
    // With fewer than two bytes the count itself is incomplete, so no size can be worked out.
    if (received < 2) return kIOReturnUnderrun;
    const UInt32 count = readLE16(head);
    // Three subranges give 3 * 12 + 2 = 38 bytes. A count of 0 still answers 14, the length just
    // asked for. The largest count that passes the check below is 5461, for 65534 bytes.
    const UInt32 blockSize = count ? count * kRangeSubrangeLength + 2 : kRangeHeaderLength;
    // A block that would not fit in one request's wLength cannot be read.
    if (blockSize > UINT16_MAX) return kIOReturnOverrun;
    *size = blockSize;
    return kIOReturnSuccess;
  }
  // wLength has 16 bits, and the cast below would cut a larger size: 65550 would become a request
  // for 14 bytes.
  if (*size > UINT16_MAX) return kIOReturnBadArgument;
  // This count replaces *size even when the request fails, so a caller that needs its original
  // length must keep a copy.
  UInt32 received = 0;
  IOReturn result = classRequest(kClassIn, kRequestRange, interfaceNumber, entity, controlSelector,
                                 channel, static_cast<UInt16>(*size), buffer, &received);
  *size = received;
  return result;
}

IOReturn VelmorUSBAudioClassRequests::getSamplingFrequencyControlRange(UInt8 interfaceNumber,
                                                                       UInt8 clockID, UInt8** block,
                                                                       UInt32* blockSize) const {
  if (!block || !blockSize) return kIOReturnBadArgument;
  *block = nullptr;
  *blockSize = 0;
  UInt32 size = 0;
  IOReturn result =
      getRangeAttribute(interfaceNumber, clockID, kSamplingFrequencyControl, 0, &size, nullptr);
  if (result != kIOReturnSuccess) return result;
  if (size == 0) return kIOReturnError;
  auto* bytes = static_cast<UInt8*>(IOMallocZero(size));
  if (!bytes) return kIOReturnNoMemory;
  // received goes in as the length to ask for and comes back as the bytes that arrived. size stays
  // unchanged because IOFree needs the allocated length.
  UInt32 received = size;
  result =
      getRangeAttribute(interfaceNumber, clockID, kSamplingFrequencyControl, 0, &received, bytes);
  if (result != kIOReturnSuccess) {
    IOFree(bytes, size);
    return result;
  }
  if (received < size) {
    // The caller frees with the size handed back: keep only what came.
    auto* shorter = received ? static_cast<UInt8*>(IOMalloc(received)) : nullptr;
    if (shorter) std::memcpy(shorter, bytes, received);
    IOFree(bytes, size);
    // The buffer is already freed here. Null means either that nothing arrived, an underrun, or
    // that the smaller copy could not be allocated.
    if (!shorter) return received ? kIOReturnNoMemory : kIOReturnUnderrun;
    bytes = shorter;
  }
  *block = bytes;
  *blockSize = received;
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioClassRequests::getSamplingFrequencyControlCurrent(UInt8 interfaceNumber,
                                                                         UInt8 clockID,
                                                                         UInt32* rate) const {
  return getCurrentSettingAttribute(interfaceNumber, clockID, kSamplingFrequencyControl, 0, rate);
}

IOReturn VelmorUSBAudioClassRequests::setSamplingFrequencyControlCurrent(UInt8 interfaceNumber,
                                                                         UInt8 clockID,
                                                                         UInt32 rate) const {
  return setCurrentSettingAttribute(interfaceNumber, clockID, kSamplingFrequencyControl, 0, rate);
}

IOReturn VelmorUSBAudioClassRequests::getValidAlternateSettingsControl(UInt8 interfaceNumber,
                                                                       UInt8 entity,
                                                                       UInt8* mask) const {
  UInt16 value = 0;
  IOReturn result = getCurrentSettingAttribute(interfaceNumber, entity,
                                               kValidAlternateSettingsControl, 0, &value);
  if (result != kIOReturnSuccess) return result;
  // The low byte is the size of the bitmap that follows, and only a one-byte bitmap is accepted. A
  // value of 0x0301 gives mask 0x03: alternate settings 0 and 1 are valid.
  if ((value & 0xFF) != 1) return kIOReturnError;
  if (mask) *mask = static_cast<UInt8>(value >> 8);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioClassRequests::setDeviceSampleRate(UInt32 rate, UInt8 endpointAddress,
                                                          bool retryOnStall) const {
  // The 1.0 endpoint rate is a 3-byte little-endian number: 44100, or 0xAC44, is sent as 44 AC 00.
  UInt8 bytes[3] = {static_cast<UInt8>(rate), static_cast<UInt8>(rate >> 8),
                    static_cast<UInt8>(rate >> 16)};
  // 0x22 addresses a class request to an endpoint, so wIndex carries the endpoint address instead
  // of entity and interface.
  StandardUSB::DeviceRequest setup{0x22, 1, 0x0100, endpointAddress, sizeof(bytes)};
  return VelmorUSBAudioVendorRequests(device_, client_).deviceRequest(setup, bytes, retryOnStall);
}

// Control requests on the default pipe: the maker's vendor requests and the
// Audio Class 1.0 and 2.0 requests, with their replies checked.
#include <IOKit/IOLib.h>

#include <cstring>

#include "AudioClassDescriptors.h"
#include "VelmorUSBAudioDevice3.h"
#include "VelmorUSBAudioVendorRequests.h"

namespace {

constexpr UInt16 kLatencyTableLength = 72;
constexpr UInt32 kLatencyTableEntries = 8;
constexpr UInt32 kRangeHeaderLength = 14;
constexpr UInt32 kRangeSubrangeLength = 12;

enum : UInt8 { kVendorIn = 0xC0, kVendorOut = 0x40, kClassIn = 0xA1, kClassOut = 0x21 };
enum : UInt8 { kRequestCur = 1, kRequestRange = 2 };
enum : UInt8 { kSamplingFrequencyControl = 1, kValidAlternateSettingsControl = 2 };

}  // namespace

IOReturn VelmorUSBAudioDevice3::deviceRequest(StandardUSB::DeviceRequest& request, void* data,
                                              bool retryOnStall, UInt32* bytesTransferred) {
  return VelmorUSBAudioVendorRequests(m_usbDevice, this)
      .deviceRequest(request, data, retryOnStall, bytesTransferred);
}

IOReturn VelmorUSBAudioDevice3::vendorRequest(UInt8 requestType, UInt8 request, UInt16 value,
                                              UInt16 length, void* data, bool retryOnStall,
                                              UInt32* bytesTransferred) {
  StandardUSB::DeviceRequest setup{requestType, request, value, 0, length};
  return deviceRequest(setup, data, retryOnStall, bytesTransferred);
}

IOReturn VelmorUSBAudioDevice3::classRequest(UInt8 requestType, UInt8 request,
                                             UInt8 interfaceNumber, UInt8 entity,
                                             UInt8 controlSelector, UInt8 channel, UInt16 length,
                                             void* data, UInt32* bytesTransferred) {
  StandardUSB::DeviceRequest setup{requestType, request,
                                   static_cast<UInt16>(controlSelector << 8 | channel),
                                   static_cast<UInt16>(entity << 8 | interfaceNumber), length};
  return deviceRequest(setup, data, true, bytesTransferred);
}

IOReturn VelmorUSBAudioDevice3::getCurrentSetting(UInt8 interfaceNumber, UInt8 entity,
                                                  UInt8 controlSelector, UInt8 channel,
                                                  UInt16 length, UInt32* value) {
  if (!isTargetUSBAudio0200()) return kIOReturnUnsupported;
  UInt8 bytes[4] = {};
  IOReturn result = classRequest(kClassIn, kRequestCur, interfaceNumber, entity, controlSelector,
                                 channel, length, bytes);
  if (result == kIOReturnSuccess && value) *value = length == 2 ? readLE16(bytes) : readLE32(bytes);
  return result;
}

IOReturn VelmorUSBAudioDevice3::getCurrentSettingAttribute(UInt8 interfaceNumber, UInt8 entity,
                                                           UInt8 controlSelector, UInt8 channel,
                                                           UInt16* value) {
  UInt32 wide = 0;
  IOReturn result = getCurrentSetting(interfaceNumber, entity, controlSelector, channel, 2, &wide);
  if (result == kIOReturnSuccess && value) *value = static_cast<UInt16>(wide);
  return result;
}

IOReturn VelmorUSBAudioDevice3::getCurrentSettingAttribute(UInt8 interfaceNumber, UInt8 entity,
                                                           UInt8 controlSelector, UInt8 channel,
                                                           UInt32* value) {
  return getCurrentSetting(interfaceNumber, entity, controlSelector, channel, 4, value);
}

IOReturn VelmorUSBAudioDevice3::setCurrentSettingAttribute(UInt8 interfaceNumber, UInt8 entity,
                                                           UInt8 controlSelector, UInt8 channel,
                                                           UInt32 value) {
  if (!isTargetUSBAudio0200()) return kIOReturnUnsupported;
  UInt8 bytes[4] = {static_cast<UInt8>(value), static_cast<UInt8>(value >> 8),
                    static_cast<UInt8>(value >> 16), static_cast<UInt8>(value >> 24)};
  return classRequest(kClassOut, kRequestCur, interfaceNumber, entity, controlSelector, channel,
                      sizeof(bytes), bytes);
}

IOReturn VelmorUSBAudioDevice3::getRangeAttribute(UInt8 interfaceNumber, UInt8 entity,
                                                  UInt8 controlSelector, UInt8 channel,
                                                  UInt32* size, UInt8* buffer) {
  if (!isTargetUSBAudio0200()) return kIOReturnUnsupported;
  if (!size) return kIOReturnBadArgument;
  if (!buffer) {
    UInt8 head[kRangeHeaderLength] = {};
    UInt32 received = 0;
    IOReturn result = classRequest(kClassIn, kRequestRange, interfaceNumber, entity,
                                   controlSelector, channel, sizeof(head), head, &received);
    if (result != kIOReturnSuccess) return result;
    if (received < 2) return kIOReturnUnderrun;
    const UInt32 count = readLE16(head);
    const UInt32 blockSize = count ? count * kRangeSubrangeLength + 2 : kRangeHeaderLength;
    // A block that would not fit in one request's wLength cannot be read.
    if (blockSize > UINT16_MAX) return kIOReturnOverrun;
    *size = blockSize;
    return kIOReturnSuccess;
  }
  if (*size > UINT16_MAX) return kIOReturnBadArgument;
  UInt32 received = 0;
  IOReturn result = classRequest(kClassIn, kRequestRange, interfaceNumber, entity, controlSelector,
                                 channel, static_cast<UInt16>(*size), buffer, &received);
  *size = received;
  return result;
}

IOReturn VelmorUSBAudioDevice3::getSamplingFrequencyControlRange(UInt8 interfaceNumber,
                                                                 UInt8 clockID, UInt8** block,
                                                                 UInt32* blockSize) {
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
    if (!shorter) return received ? kIOReturnNoMemory : kIOReturnUnderrun;
    bytes = shorter;
  }
  *block = bytes;
  *blockSize = received;
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice3::getSamplingFrequencyControlCurrent(UInt8 interfaceNumber,
                                                                   UInt8 clockID, UInt32* rate) {
  return getCurrentSettingAttribute(interfaceNumber, clockID, kSamplingFrequencyControl, 0, rate);
}

IOReturn VelmorUSBAudioDevice3::setSamplingFrequencyControlCurrent(UInt8 interfaceNumber,
                                                                   UInt8 clockID, UInt32 rate) {
  return setCurrentSettingAttribute(interfaceNumber, clockID, kSamplingFrequencyControl, 0, rate);
}

IOReturn VelmorUSBAudioDevice3::getValidAlternateSettingsControl(UInt8 interfaceNumber,
                                                                 UInt8 entity, UInt8* mask) {
  UInt16 value = 0;
  IOReturn result = getCurrentSettingAttribute(interfaceNumber, entity,
                                               kValidAlternateSettingsControl, 0, &value);
  if (result != kIOReturnSuccess) return result;
  if ((value & 0xFF) != 1) return kIOReturnError;
  if (mask) *mask = static_cast<UInt8>(value >> 8);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice3::setDeviceSampleRate(UInt32 rate, UInt8 endpointAddress,
                                                    bool retryOnStall) {
  UInt8 bytes[3] = {static_cast<UInt8>(rate), static_cast<UInt8>(rate >> 8),
                    static_cast<UInt8>(rate >> 16)};
  StandardUSB::DeviceRequest setup{0x22, 1, 0x0100, endpointAddress, sizeof(bytes)};
  return deviceRequest(setup, bytes, retryOnStall);
}

IOReturn VelmorUSBAudioDevice3::getDeviceCurrentSampleRate(UInt32* rate, bool retryOnStall) {
  return VelmorUSBAudioVendorRequests(m_usbDevice, this)
      .getDeviceCurrentSampleRate(rate, retryOnStall);
}

UInt32 VelmorUSBAudioDevice3::getDeviceSampleLatency(bool isInput, UInt32 rate) {
  UInt8 table[kLatencyTableLength] = {};
  UInt32 received = 0;
  if (vendorRequest(kVendorIn, kVendorRequestLatencyTable, isInput ? 0x8001 : 0x0001, sizeof(table),
                    table, true, &received) != kIOReturnSuccess ||
      received < 7) {
    return 0;
  }
  // The table has room for 8 entries; only the bytes received count.
  const UInt32 count = table[6] < kLatencyTableEntries ? table[6] : kLatencyTableEntries;
  UInt32 latency = 0;
  for (UInt32 i = 0; i < count; ++i) {
    const UInt32 rateOffset = 8 + 4 * i;
    const UInt32 latencyOffset = 8 + 4 * count + 4 * i;
    if (latencyOffset + 4 > received) break;
    if (readLE32(table + rateOffset) == rate) latency = readLE32(table + latencyOffset);
  }
  return latency;
}

OSArray* VelmorUSBAudioDevice3::getDeviceChannelNames(bool isInput, UInt32 count) {
  return VelmorUSBAudioVendorRequests(m_usbDevice, this).getDeviceChannelNames(isInput, count);
}

OSArray* VelmorUSBAudioDevice3::readClockSourceNames() {
  return VelmorUSBAudioVendorRequests(m_usbDevice, this).readClockSourceNames();
}

IOReturn VelmorUSBAudioDevice3::updateClockSourceNames() {
  OSArray* names = readClockSourceNames();
  if (!names) return kIOReturnNoMemory;
  if (names->getCount() > 0) {
    OSSafeReleaseNULL(m_clockSourceNames);
    m_clockSourceNames = names;
    names = nullptr;
    if (m_engine) publishClockSource();
  }
  OSSafeReleaseNULL(names);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioDevice3::setDeviceClockSource(UInt32 index) {
  return VelmorUSBAudioVendorRequests(m_usbDevice, this)
      .selectDeviceClockSource(index, !(m_recoveryFlags & kRecoveryStatusInterrupt));
}

IOReturn VelmorUSBAudioDevice3::getDeviceClockSource(SInt32* index, bool retryOnStall) {
  return VelmorUSBAudioVendorRequests(m_usbDevice, this).getDeviceClockSource(index, retryOnStall);
}

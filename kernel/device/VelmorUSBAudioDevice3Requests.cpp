// Control requests on the default pipe: the maker's vendor requests and the
// Audio Class 1.0 and 2.0 requests, with their replies checked.
#include <IOKit/IOLib.h>

#include "AudioClassDescriptors.h"
#include "VelmorUSBAudioClassRequests.h"
#include "VelmorUSBAudioDevice3.h"
#include "VelmorUSBAudioVendorRequests.h"

namespace {

// Room for the 8 bytes before the entries, 8 rates and 8 latencies of 4 bytes each: 8 + 32 + 32 =
// 72. Keep it in step with kLatencyTableEntries.
constexpr UInt16 kLatencyTableLength = 72;
constexpr UInt32 kLatencyTableEntries = 8;

// Request type bytes as USB defines them: vendor type with the device as recipient, where bit 7
// gives the direction, set for data towards the host.
enum : UInt8 { kVendorIn = 0xC0, kVendorOut = 0x40 };

}  // namespace

// The helper is built for this one call on the current usbDevice_, so no helper object is kept
// between requests.
IOReturn VelmorUSBAudioDevice3::deviceRequest(StandardUSB::DeviceRequest& request, void* data,
                                              bool retryOnStall, UInt32* bytesTransferred) {
  return VelmorUSBAudioVendorRequests(usbDevice_, this)
      .deviceRequest(request, data, retryOnStall, bytesTransferred);
}

IOReturn VelmorUSBAudioDevice3::vendorRequest(UInt8 requestType, UInt8 request, UInt16 value,
                                              UInt16 length, void* data, bool retryOnStall,
                                              UInt32* bytesTransferred) {
  // The fourth field, wIndex, is fixed at 0, so a request that has to name an interface or
  // endpoint there cannot go through this function.
  StandardUSB::DeviceRequest setup{requestType, request, value, 0, length};
  return deviceRequest(setup, data, retryOnStall, bytesTransferred);
}

// isTargetUSBAudio0200 is asked anew for each request, so the helper works with the answer that
// holds at that moment.
VelmorUSBAudioClassRequests VelmorUSBAudioDevice3::classRequests() {
  return {usbDevice_, this, isTargetUSBAudio0200()};
}

// The type of the value pointer alone picks this overload or the 32-bit one below; changing a
// caller's variable from UInt16 to UInt32 also changes which request function runs.
IOReturn VelmorUSBAudioDevice3::getCurrentSettingAttribute(UInt8 interfaceNumber, UInt8 entity,
                                                           UInt8 controlSelector, UInt8 channel,
                                                           UInt16* value) {
  return classRequests().getCurrentSettingAttribute(interfaceNumber, entity, controlSelector,
                                                    channel, value);
}

IOReturn VelmorUSBAudioDevice3::getCurrentSettingAttribute(UInt8 interfaceNumber, UInt8 entity,
                                                           UInt8 controlSelector, UInt8 channel,
                                                           UInt32* value) {
  return classRequests().getCurrentSettingAttribute(interfaceNumber, entity, controlSelector,
                                                    channel, value);
}

IOReturn VelmorUSBAudioDevice3::setCurrentSettingAttribute(UInt8 interfaceNumber, UInt8 entity,
                                                           UInt8 controlSelector, UInt8 channel,
                                                           UInt32 value) {
  return classRequests().setCurrentSettingAttribute(interfaceNumber, entity, controlSelector,
                                                    channel, value);
}

IOReturn VelmorUSBAudioDevice3::getRangeAttribute(UInt8 interfaceNumber, UInt8 entity,
                                                  UInt8 controlSelector, UInt8 channel,
                                                  UInt32* size, UInt8* buffer) {
  return classRequests().getRangeAttribute(interfaceNumber, entity, controlSelector, channel, size,
                                           buffer);
}

// Unlike getRangeAttribute, which fills the caller's buffer, this hands over an allocated block.
// IOFree needs its size, so the caller has to keep blockSize together with the pointer.
IOReturn VelmorUSBAudioDevice3::getSamplingFrequencyControlRange(UInt8 interfaceNumber,
                                                                 UInt8 clockID, UInt8** block,
                                                                 UInt32* blockSize) {
  return classRequests().getSamplingFrequencyControlRange(interfaceNumber, clockID, block,
                                                          blockSize);
}

IOReturn VelmorUSBAudioDevice3::getSamplingFrequencyControlCurrent(UInt8 interfaceNumber,
                                                                   UInt8 clockID, UInt32* rate) {
  return classRequests().getSamplingFrequencyControlCurrent(interfaceNumber, clockID, rate);
}

IOReturn VelmorUSBAudioDevice3::setSamplingFrequencyControlCurrent(UInt8 interfaceNumber,
                                                                   UInt8 clockID, UInt32 rate) {
  return classRequests().setSamplingFrequencyControlCurrent(interfaceNumber, clockID, rate);
}

IOReturn VelmorUSBAudioDevice3::getValidAlternateSettingsControl(UInt8 interfaceNumber,
                                                                 UInt8 entity, UInt8* mask) {
  return classRequests().getValidAlternateSettingsControl(interfaceNumber, entity, mask);
}

// Setting the rate goes through the class request helper, while getDeviceCurrentSampleRate below
// uses the vendor one; a change in one helper does not reach the other direction.
IOReturn VelmorUSBAudioDevice3::setDeviceSampleRate(UInt32 rate, UInt8 endpointAddress,
                                                    bool retryOnStall) {
  return classRequests().setDeviceSampleRate(rate, endpointAddress, retryOnStall);
}

IOReturn VelmorUSBAudioDevice3::getDeviceCurrentSampleRate(UInt32* rate, bool retryOnStall) {
  return VelmorUSBAudioVendorRequests(usbDevice_, this)
      .getDeviceCurrentSampleRate(rate, retryOnStall);
}

// Looks the rate up in a table read from the device. Zero stands for a failed request, a reply too
// short to hold the entry count, and a rate the table does not list, so a caller cannot tell these
// from a latency of zero.
UInt32 VelmorUSBAudioDevice3::getDeviceSampleLatency(bool isInput, UInt32 rate) {
  UInt8 table[kLatencyTableLength] = {};
  UInt32 received = 0;
  // The value sent differs only in its top bit: 0x8001 asks for input and 0x0001 for output. Fewer
  // than 7 bytes would not include byte 6, which holds the entry count.
  if (vendorRequest(kVendorIn, kVendorRequestLatencyTable, isInput ? 0x8001 : 0x0001, sizeof(table),
                    table, true, &received) != kIOReturnSuccess ||
      received < 7) {
    return 0;
  }
  // The table has room for 8 entries; only the bytes received count.
  const UInt32 count = table[6] < kLatencyTableEntries ? table[6] : kLatencyTableEntries;
  UInt32 latency = 0;
  for (UInt32 i = 0; i < count; ++i) {
    // All rates come first, then all latencies in the same order. With 3 entries the rates are at
    // 8, 12 and 16 and the latencies at 20, 24 and 28, so a full reply has 32 bytes.
    const UInt32 rateOffset = 8 + 4 * i;
    const UInt32 latencyOffset = 8 + 4 * count + 4 * i;
    // The latency lies behind its rate, so this one check covers both reads. Later entries lie
    // further back still, hence the break.
    if (latencyOffset + 4 > received) break;
    // The loop goes on after a match, so if a rate is listed twice the last entry counts.
    if (readLE32(table + rateOffset) == rate) latency = readLE32(table + latencyOffset);
  }
  return latency;
}

OSArray* VelmorUSBAudioDevice3::getDeviceChannelNames(bool isInput, UInt32 count) {
  return VelmorUSBAudioVendorRequests(usbDevice_, this).getDeviceChannelNames(isInput, count);
}

OSArray* VelmorUSBAudioDevice3::readClockSourceNames() {
  return VelmorUSBAudioVendorRequests(usbDevice_, this).readClockSourceNames();
}

IOReturn VelmorUSBAudioDevice3::updateClockSourceNames() {
  OSArray* names = readClockSourceNames();
  if (!names) return kIOReturnNoMemory;
  // An empty list is no error, but it does not replace the names already held.
  if (names->getCount() > 0) {
    OSSafeReleaseNULL(clockSourceNames_);
    clockSourceNames_ = names;
    // The member now holds the array's reference. Clearing the local keeps the release below from
    // dropping it; that release is for an empty array that was not adopted.
    names = nullptr;
    if (engine_) publishClockSource();
  }
  OSSafeReleaseNULL(names);
  return kIOReturnSuccess;
}

// Only asks the device to switch; clockSourceIndex_ stays as it is, and setClockSourceU2K adopts
// the index after this has succeeded. The helper's second argument is true when
// kRecoveryStatusInterrupt is not set.
IOReturn VelmorUSBAudioDevice3::setDeviceClockSource(UInt32 index) {
  return VelmorUSBAudioVendorRequests(usbDevice_, this)
      .selectDeviceClockSource(index, !(recoveryFlags_ & kRecoveryStatusInterrupt));
}

// Reports the device's answer without adopting it; clockSourceIndex_ is not changed here.
IOReturn VelmorUSBAudioDevice3::getDeviceClockSource(SInt32* index, bool retryOnStall) {
  return VelmorUSBAudioVendorRequests(usbDevice_, this).getDeviceClockSource(index, retryOnStall);
}

/*
 * Sends control requests to the device and turns the replies into rates, name arrays and clock
 * source indexes. The readers go through vendorRequest, which builds the setup packet with index
 * 0, and then deviceRequest, which holds the device check, the time-out and the stall retries. No
 * reply is kept here, so a caller that needs a value twice has to store it or ask again.
 */
#include "VelmorUSBAudioVendorRequests.h"

#include <IOKit/IOLib.h>

#include <cstdio>

#include "AudioClassDescriptors.h"
#include "VelmorUSBStringName.h"

namespace {

constexpr UInt32 kRequestTimeoutMs = 5000;
constexpr int kStallRetries = 3;
constexpr UInt32 kStallRetrySleepMs = 2;
constexpr UInt16 kNameReplyLength = 256;
constexpr UInt32 kMaxClockSourceNames = 32;

// Direction, vendor type and device recipient in one byte: 0xC0 moves data to the host, 0x40 to
// the device.
enum : UInt8 { kVendorIn = 0xC0, kVendorOut = 0x40 };
enum : UInt8 {
  kRequestClockSourceName = 3,
  kRequestCurrentClockSource = 4,
  kRequestSelectClockSource = 5,
  kRequestChannelName = 6,
  kRequestCurrentSampleRate = 7,
};

}  // namespace

IOReturn VelmorUSBAudioVendorRequests::deviceRequest(StandardUSB::DeviceRequest& request,
                                                     void* data, bool retryOnStall,
                                                     UInt32* bytesTransferred) const {
  // Cleared before the device check, so the count is 0 even when kIOReturnNoDevice is returned.
  if (bytesTransferred) *bytesTransferred = 0;
  if (!device_) return kIOReturnNoDevice;
  uint32_t transferred = 0;
  IOReturn result = device_->deviceRequest(client_, request, data, transferred, kRequestTimeoutMs);
  // Only a stall is tried again; another result ends the loop at once. Counting the first attempt,
  // up to four requests go out before the stall is returned.
  for (int retry = 0; retryOnStall && result == kUSBHostReturnPipeStalled && retry < kStallRetries;
       ++retry) {
    IOSleep(kStallRetrySleepMs);
    result = device_->deviceRequest(client_, request, data, transferred, kRequestTimeoutMs);
  }
  if (bytesTransferred) *bytesTransferred = transferred;
  return result;
}

IOReturn VelmorUSBAudioVendorRequests::vendorRequest(UInt8 requestType, UInt8 request, UInt16 value,
                                                     UInt16 length, void* data, bool retryOnStall,
                                                     UInt32* bytesTransferred) const {
  StandardUSB::DeviceRequest setup{requestType, request, value, 0, length};
  return deviceRequest(setup, data, retryOnStall, bytesTransferred);
}

IOReturn VelmorUSBAudioVendorRequests::getDeviceCurrentSampleRate(UInt32* rate,
                                                                  bool retryOnStall) const {
  UInt8 bytes[3] = {};
  IOReturn result =
      vendorRequest(kVendorIn, kRequestCurrentSampleRate, 0, sizeof(bytes), bytes, retryOnStall);
  // Low byte first: 0x80, 0xBB, 0x00 gives 48000. On failure the caller's old value is overwritten
  // with 0.
  if (rate) *rate = result == kIOReturnSuccess ? readLE24(bytes) : 0;
  return result;
}

// A failed request ends the names; so does a reply that is no string
// descriptor, which would otherwise be asked for again and again.
OSArray* VelmorUSBAudioVendorRequests::readNames(UInt8 request, UInt16 valueBase,
                                                 UInt32 count) const {
  // The capacity is just a starting size; the array grows when more names are added.
  OSArray* names = OSArray::withCapacity(count < 8 ? count : 8);
  for (UInt32 i = 0; names && i < count; ++i) {
    UInt8 reply[kNameReplyLength] = {};
    UInt32 received = 0;
    // The base supplies the flag bits and i the index: the third input channel is asked for with
    // 0x8000 | 2 = 0x8002.
    if (vendorRequest(kVendorIn, request, static_cast<UInt16>(valueBase | i), sizeof(reply), reply,
                      false, &received) != kIOReturnSuccess) {
      break;
    }
    OSString* name = VelmorUSBStringName::fromReply(reply, received);
    if (!name) break;
    names->setObject(name);
    // The array has retained the name, so the reference from its creation is given up here.
    name->release();
  }
  return names;
}

OSArray* VelmorUSBAudioVendorRequests::getDeviceChannelNames(bool isInput, UInt32 count) const {
  return readNames(kRequestChannelName, isInput ? 0x8000 : 0, count);
}

void VelmorUSBAudioVendorRequests::addChannelNames(bool isInput, UInt32 count,
                                                   OSDictionary* names) const {
  OSArray* read = getDeviceChannelNames(isInput, count);
  // Only a complete set: a partial one would misname the channels after it.
  for (unsigned int k = 0; read && read->getCount() == count && k < count; ++k) {
    char key[32];
    std::snprintf(key, sizeof(key), isInput ? "InputChannel%u" : "OutputChannel%u", k + 1);
    names->setObject(key, read->getObject(k));
  }
  // The dictionary retains what was added, so the array can go; the macro also accepts null.
  OSSafeReleaseNULL(read);
}

OSArray* VelmorUSBAudioVendorRequests::readClockSourceNames() const {
  // No count is known here, so the names end at the first failure, and 32 bounds a device that
  // answers every index.
  return readNames(kRequestClockSourceName, 0, kMaxClockSourceNames);
}

IOReturn VelmorUSBAudioVendorRequests::selectDeviceClockSource(UInt32 index, bool readBack) const {
  IOReturn result = vendorRequest(kVendorOut, kRequestSelectClockSource, static_cast<UInt16>(index),
                                  0, nullptr, true);
  if (result != kIOReturnSuccess || !readBack) return result;
  SInt32 current = -1;
  result = getDeviceClockSource(&current, true);
  if (result != kIOReturnSuccess) return result;
  // Selecting 2 and reading back 255 compares -1 with 2 and gives kIOReturnError, although both
  // requests succeeded.
  return current == static_cast<SInt32>(index) ? kIOReturnSuccess : kIOReturnError;
}

IOReturn VelmorUSBAudioVendorRequests::getDeviceClockSource(SInt32* index,
                                                            bool retryOnStall) const {
  UInt8 byte = 0;
  IOReturn result = vendorRequest(kVendorIn, kRequestCurrentClockSource, 0, 1, &byte, retryOnStall);
  // On failure the index is left untouched, which is why selectDeviceClockSource presets its own
  // to -1.
  if (result == kIOReturnSuccess && index) *index = byte == 255 ? -1 : byte;
  return result;
}

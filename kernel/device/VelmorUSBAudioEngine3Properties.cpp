// The registry properties the audio server plug-in reads: sample offsets
// and latencies, channel names and the device identifier.
#include <IOKit/usb/IOUSBHostDevice.h>
#include <libkern/c++/OSNumber.h>

#include <cstdio>

#include "VelmorUSBAudioDevice3.h"
#include "VelmorUSBAudioEngine3.h"
#include "VelmorUSBAudioSampleOffsets.h"
#include "VelmorUSBAudioVendorRequests.h"

namespace {

constexpr UInt32 kIdentifierCapacity = 512;  // 511 characters and the closing zero
constexpr UInt32 kStringCapacity = 513;

// Cut back to a whole character after a cut in the middle of one.
void endOnCharacter(char* text, size_t length) {
  // UTF-8 continuation bytes have the form 10xxxxxx, so the walk back stops with the last lead or
  // ASCII byte at end - 1.
  size_t end = length;
  while (end > 0 && (static_cast<UInt8>(text[end - 1]) & 0xC0) == 0x80) --end;
  if (end > 0 && static_cast<UInt8>(text[end - 1]) >= 0xC0) {
    // The lead byte gives the size of its sequence, and only a sequence that runs past length is
    // dropped. With length 511, a three-byte lead at index 509 gives 509 + 3 = 512 > 511, so the
    // text now ends at 509.
    const UInt8 lead = static_cast<UInt8>(text[end - 1]);
    const size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (end - 1 + size > length) text[end - 1] = 0;
  }
}

}  // namespace

void VelmorUSBAudioEngine3::updateSampleOffsets(UInt32 rate) {
  VelmorUSBAudioDevice3* owner = device();
  if (!owner) return;
  VelmorUSBAudioSampleOffsets offsets =
      VelmorUSBAudioSampleOffsets::forRate(owner, rate, owner->isFullSpeedBehindHighSpeedHub());
  if (owner->getRecoveryFlags() & kRecoveryDeviceLatency) {
    // A latency of 0 stays 0 whatever the device lists.
    if (offsets.outputLatency) offsets.outputLatency += owner->getDeviceSampleLatency(false, rate);
    if (offsets.inputLatency) offsets.inputLatency += owner->getDeviceSampleLatency(true, rate);
  }
  setProperty("IOAudioEngineSampleOffset", offsets.outputOffset, 32);
  setProperty("IOAudioEngineInputSampleOffset", offsets.inputOffset, 32);
  setProperty("IOAudioEngineOutputSampleLatency", offsets.outputLatency, 32);
  setProperty("IOAudioEngineInputSampleLatency", offsets.inputLatency, 32);
}

void VelmorUSBAudioEngine3::performUpdateSampleOffsets() {
  // With a whole rate of 0 there is no rate to look offsets up for, so the properties keep their
  // values.
  if (sampleRate_.whole) updateSampleOffsets(sampleRate_.whole);
}

void VelmorUSBAudioEngine3::addChannelNames(OSArray* streams, bool isInput, OSDictionary* names) {
  for (unsigned int i = 0; streams && i < streams->getCount(); ++i) {
    auto* stream = OSDynamicCast(VelmorUSBAudioStreamControl, streams->getObject(i));
    const IOAudioStreamFormat* format = stream ? stream->getFormat() : nullptr;
    if (!format) continue;
    // device() is not checked here: updateChannelNames() returns early without one and must remain
    // the guard. The streams of both directions write into the same dictionary.
    VelmorUSBAudioVendorRequests(device()->getUSBDevice(), device())
        .addChannelNames(isInput, format->fNumChannels, names);
  }
}

void VelmorUSBAudioEngine3::updateChannelNames() {
  if (!device()) return;
  OSDictionary* names = OSDictionary::withCapacity(8);
  if (!names) return;
  addChannelNames(inputStreams_, true, names);
  addChannelNames(outputStreams_, false, names);
  // An empty dictionary is not published, so an earlier property value stays. The registry holds
  // its own reference, and the release below gives up only the one from withCapacity().
  if (names->getCount() > 0) setProperty("IOAudioEngineChannelNames", names);
  names->release();
}

void VelmorUSBAudioEngine3::performUpdateChannelNames() {
  if (sampleRate_.whole) updateChannelNames();
}

OSString* VelmorUSBAudioEngine3::getGlobalUniqueID() {
  VelmorUSBAudioDevice3* owner = device();
  IOUSBHostDevice* usb = owner ? owner->getUSBDevice() : nullptr;
  const IOUSBDeviceDescriptor* descriptor = usb ? usb->getDeviceDescriptor() : nullptr;
  // Without a descriptor there is nothing to tell one device from another, so the identifier is a
  // fixed name.
  if (!descriptor) return OSString::withCString("VelmorUSBAudioEngine3");
  char product[kStringCapacity] = {};
  owner->copyProductString(product, sizeof(product));
  char serial[kStringCapacity] = {};
  owner->copyUSBString(descriptor->iSerialNumber, serial, sizeof(serial));
  char identifier[kIdentifierCapacity];
  const char* name = product[0] ? product : "------";
  int length = 0;
  // A serial number stays with the unit on whichever port it sits; without one the location stands
  // in, so the identifier changes when the device moves to another port. Vendor 0x1234, product
  // 0x5678, release 0x0100, no product name and location 0x14200000 give
  // "VelmorUSBAudioEngine2:1234:5678:0100:------:L-14200000" below SuperSpeed.
  if (serial[0]) {
    length = std::snprintf(identifier, sizeof(identifier),
                           "VelmorUSBAudioEngine2:%04x:%04x:%04x:%s:S-%s", descriptor->idVendor,
                           descriptor->idProduct, descriptor->bcdDevice, name, serial);
  } else {
    OSNumber* location = OSDynamicCast(OSNumber, usb->getProperty("locationID"));
    length = std::snprintf(identifier, sizeof(identifier),
                           "VelmorUSBAudioEngine2:%04x:%04x:%04x:%s:L-%08x%s", descriptor->idVendor,
                           descriptor->idProduct, descriptor->bcdDevice, name,
                           location ? location->unsigned32BitValue() : 0,
                           usb->getSpeed() == kUSBHostConnectionSpeedSuper ? ":SS" : "");
  }
  // snprintf returns the length the whole text would need, so 512 or more means it was cut to 511
  // bytes, perhaps inside a character.
  if (length >= static_cast<int>(sizeof(identifier))) {
    endOnCharacter(identifier, sizeof(identifier) - 1);
  }
  return OSString::withCString(identifier);
}

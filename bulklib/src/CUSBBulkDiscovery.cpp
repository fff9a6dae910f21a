// The library object's discovery: USB devices from IOKit, their Core MIDI
// devices by unique id, their Core Audio devices by identifier.

#include <IOKit/IOCFPlugIn.h>
#include <IOKit/usb/IOUSBLib.h>
#include <PlatformCF/CFOwned.h>
#include <PlatformCF/CFText.h>
#include <mach/mach.h>

#include <cstdlib>
#include <string>

#include "AudioFormat.h"
#include "CComSingleEvent.h"
#include "CUSBBulk.h"
#include "DeviceUID.h"
#include "ModelGroups.h"
#include "UBString.h"

namespace {

// The USB MIDI driver may still be publishing a device that just arrived.
constexpr int kMIDITries = 6;
// Waits fall only between tries, so a position whose device never appears costs 5 waits, 5 seconds
// in all.
constexpr uint32_t kMIDIRetryMs = 1000;
// The audio server may still be adding its device.
constexpr int kAudioTries = 11;
// Eleven tries have ten waits between them, so a device the audio server does not know holds the
// caller for about 2 seconds.
constexpr uint32_t kAudioRetryMs = 200;
constexpr size_t kModelNameBytes = 255;

bool integerProperty(MIDIObjectRef object, CFStringRef key, SInt32& value) {
  return MIDIObjectGetIntegerProperty(object, key, &value) == noErr;
}

// Null when the property is missing or not a string.
platform::cf::CFOwned<CFStringRef> copyString(MIDIObjectRef object, CFStringRef key) {
  // Core MIDI hands back a string the caller must release. It goes into the owner before the type
  // check, so the early return for a non-string releases it too.
  CFStringRef text = nullptr;
  if (MIDIObjectGetStringProperty(object, key, &text) != noErr) return nullptr;
  platform::cf::CFOwned<CFStringRef> owned(text);
  if (text == nullptr || CFGetTypeID(text) != CFStringGetTypeID()) return nullptr;
  return owned;
}

// The USB device interface of a service; null when it cannot be made.
IOUSBDeviceInterface** deviceInterface(io_service_t service) {
  IOCFPlugInInterface** plugIn = nullptr;
  SInt32 score = 0;
  // The plug-in is only a step towards the device interface. QueryInterface gives that interface a
  // reference of its own, so the plug-in is destroyed whether or not the query succeeded, and the
  // caller releases the device.
  const kern_return_t created = IOCreatePlugInInterfaceForService(
      service, kIOUSBDeviceUserClientTypeID, kIOCFPlugInInterfaceID, &plugIn, &score);
  if (created != kIOReturnSuccess || plugIn == nullptr) return nullptr;
  IOUSBDeviceInterface** device = nullptr;
  const HRESULT queried = (*plugIn)->QueryInterface(
      plugIn, CFUUIDGetUUIDBytes(kIOUSBDeviceInterfaceID), reinterpret_cast<LPVOID*>(&device));
  IODestroyPlugInInterface(plugIn);
  return queried == S_OK ? device : nullptr;
}

}  // namespace

// The records come from calloc, hence free. Pointers taken from the list earlier dangle after
// this.
void CUSBBulk::ClearDeviceList() {
  for (_DEVICE_INFO* record : devices_) std::free(record);
  devices_.clear();
}

// Rebuilds the list from nothing: each USB device IOKit reports is asked for its ids and location,
// and ListDevice decides whether it belongs. The list is marked valid only after a pass without
// failure.
HRESULT CUSBBulk::UpdateDeviceList() {
  ClearDeviceList();
  mach_port_t master = 0;
  if (IOMasterPort(MACH_PORT_NULL, &master) != kIOReturnSuccess) return E_FAIL;
  CFMutableDictionaryRef matching = IOServiceMatching(kIOUSBDeviceClassName);
  io_iterator_t services = 0;
  // IOServiceGetMatchingServices consumes the dictionary's reference whatever it returns, so no
  // path here releases it.
  const bool listed = matching != nullptr &&
                      IOServiceGetMatchingServices(master, matching, &services) == kIOReturnSuccess;
  mach_port_deallocate(mach_task_self(), master);
  if (!listed) return E_FAIL;

  HRESULT result = S_OK;
  while (io_service_t service = IOIteratorNext(services)) {
    IOUSBDeviceInterface** device = deviceInterface(service);
    IOObjectRelease(service);
    // A device that cannot be asked (gone meanwhile, or not ours to open) is
    // passed over; the others are still listed.
    if (device == nullptr) continue;
    UInt16 vendorID = 0;
    UInt16 productID = 0;
    UInt32 locationID = 0;
    if ((*device)->GetDeviceVendor(device, &vendorID) == kIOReturnSuccess &&
        (*device)->GetDeviceProduct(device, &productID) == kIOReturnSuccess &&
        (*device)->GetLocationID(device, &locationID) == kIOReturnSuccess) {
      // Only a failure to build a record comes back as an error. The device is still released
      // before the loop stops, and the iterator after it.
      result = ListDevice(vendorID, productID, locationID);
    }
    (*device)->Release(device);
    if (FAILED(result)) break;
  }
  IOObjectRelease(services);
  if (FAILED(result)) return result;
  listValid_ = true;
  return S_OK;
}

// Compares the ids with the model table and adds at most one record. A device of an unlisted
// model, or one Core MIDI never publishes, is left out with S_OK so that the rest of the pass goes
// on.
HRESULT CUSBBulk::ListDevice(uint16_t vendorID, uint16_t productID, uint32_t locationID) {
  const uint32_t wanted = (uint32_t{vendorID} << 16) | productID;
  for (uint32_t position = 0; position < modelCount_; ++position) {
    uint32_t model = 0;
    if (!ModelAt(position, model) || model != wanted) continue;
    // The unique id joins the USB location with the one-based table position in bits 8 and up:
    // location 0x14200000 at position 2 gives 0x14200300. Reordering the model table therefore
    // changes the ids looked for.
    const auto uniqueID = static_cast<MIDIUniqueID>(locationID | ((position + 1) << 8));
    MIDIObjectRef found = 0;
    for (int attempt = 0; attempt < kMIDITries; ++attempt) {
      MIDIObjectType type = kMIDIObjectType_Other;
      // Entities and endpoints have unique ids as well, so a match counts only when it is a
      // device. Any other match is reset to 0 below, or it would pass for a found device after the
      // last try.
      if (MIDIObjectFindByUniqueID(uniqueID, &found, &type) == noErr && found != 0 &&
          type == kMIDIObjectType_Device) {
        break;
      }
      found = 0;
      if (attempt + 1 < kMIDITries) SleepMilliseconds(kMIDIRetryMs);
    }
    // Not published under this position: a model listed twice is tried again.
    if (found == 0) continue;
    _DEVICE_INFO* record = nullptr;
    const HRESULT built = GetUSBBulkDeviceInfo(found, record);
    if (FAILED(built)) return built;
    // From here the list owns the record, until ClearDeviceList frees it.
    devices_.push_back(record);
    return S_OK;
  }
  return S_OK;
}

// Fills a record from the MIDI device's properties and, when the identifier can be built, from its
// audio device. Running out of memory is the only failure; a missing property just leaves its
// field unset.
HRESULT CUSBBulk::GetUSBBulkDeviceInfo(MIDIDeviceRef midiDevice, _DEVICE_INFO*& out) {
  // Zeroed memory gives unread fields their meaning: audioDevice 0 stands for none found.
  auto* record = static_cast<_DEVICE_INFO*>(std::calloc(1, sizeof(_DEVICE_INFO)));
  if (record == nullptr) return E_OUTOFMEMORY;
  record->midiDevice = midiDevice;
  tagUBDEVINFO& info = record->info;

  SInt32 value = 0;
  if (integerProperty(midiDevice, CFSTR("USBVendorProduct"), value)) {
    // The property holds the vendor in the upper half and the product in the lower: 0x12340056
    // gives 0x1234 and 0x0056.
    info.vendorID = static_cast<uint16_t>(static_cast<uint32_t>(value) >> 16);
    info.productID = static_cast<uint16_t>(value & 0xFFFF);
  }
  if (integerProperty(midiDevice, CFSTR("USBbcdDevice"), value)) {
    info.bcdDevice = static_cast<uint16_t>(value & 0xFFFF);
  }
  // Starts at 0, which differs from kSuperSpeed, so without the property the identifier gets no
  // ":SS".
  SInt32 speed = 0;
  integerProperty(midiDevice, CFSTR("USBDeviceSpeed"), speed);
  bulklib::SetUBString(info.modelName, copyString(midiDevice, kMIDIPropertyModel).get());
  bulklib::DeviceUIDParts parts;
  parts.modelName = bulklib::UBStringUTF8(info.modelName, kModelNameBytes);
  const auto serial = copyString(midiDevice, CFSTR("SerialNumber"));
  bulklib::SetUBString(info.serialNumber, serial.get());
  // The whole text, as the kernel driver has it, also when the field keeps none.
  parts.serialNumber = platform::cf::utf8Text(serial.get());
  if (integerProperty(midiDevice, kMIDIPropertyUniqueID, value)) record->uniqueID = value;

  // Handed over before the early returns below, so a device without a location or identifier is
  // still listed with what was read.
  out = record;
  SInt32 locationID = 0;
  // Without a location there is no identifier to find the audio device by.
  if (!integerProperty(midiDevice, CFSTR("USBLocationID"), locationID)) return S_OK;

  parts.vendorID = info.vendorID;
  parts.productID = info.productID;
  parts.bcdDevice = info.bcdDevice;
  parts.locationID = static_cast<uint32_t>(locationID);
  parts.speed = static_cast<uint32_t>(speed);
  const platform::cf::CFOwned<CFStringRef> deviceUID(bulklib::CreateDeviceUID(parts));
  if (deviceUID == nullptr) return S_OK;
  bulklib::SetUBString(info.deviceUID, deviceUID.get());
  if (info.productID != bulklib::kNoAudioLookupModelID) FindAudioDevice(*record, deviceUID.get());
  return S_OK;
}

// Asks the audio server for the device with this identifier and copies its running state and
// channel counts. When none turns up the record stays as it was.
void CUSBBulk::FindAudioDevice(_DEVICE_INFO& record, CFStringRef deviceUID) {
  const AudioObjectPropertyAddress translate = {kAudioHardwarePropertyTranslateUIDToDevice,
                                                kAudioObjectPropertyScopeGlobal,
                                                kAudioObjectPropertyElementMain};
  AudioObjectID device = kAudioObjectUnknown;
  const std::string uid = platform::cf::utf8Text(deviceUID);
  // An identifier that was missed before gets one try instead of the full wait, so repeated
  // listings stay quick. HotPlugEvent empties the set, which brings the full wait back.
  const int tries = audioMissing_.count(uid) != 0 ? 1 : kAudioTries;
  for (int attempt = 0; attempt < tries; ++attempt) {
    UInt32 size = sizeof device;
    // The qualifier is the string reference itself, hence its address and the size of a pointer.
    // An unknown identifier can also return noErr with kAudioObjectUnknown, so the loop tests the
    // device and not just the status.
    if (AudioObjectGetPropertyData(kAudioObjectSystemObject, &translate, sizeof deviceUID,
                                   &deviceUID, &size, &device) != noErr) {
      device = kAudioObjectUnknown;
    }
    if (device != kAudioObjectUnknown) break;
    if (attempt + 1 < tries) SleepMilliseconds(kAudioRetryMs);
  }
  if (device == kAudioObjectUnknown) {
    audioMissing_.insert(uid);
    return;
  }
  audioMissing_.erase(uid);
  record.audioDevice = device;
  tagUBDEVINFO& info = record.info;
  uint32_t running = 0;
  if (bulklib::ReadRunningSomewhere(device, running)) info.audioActive = running != 0 ? 1 : 0;
  AudioStreamBasicDescription format;
  // Each direction is read on its own; one without a format keeps 0 channels.
  if (bulklib::ReadStreamFormat(device, kAudioDevicePropertyScopeInput, format)) {
    info.sampleRate = bulklib::WholeRate(format.mSampleRate);
    info.inputChannels = format.mChannelsPerFrame;
  }
  if (bulklib::ReadStreamFormat(device, kAudioDevicePropertyScopeOutput, format)) {
    info.outputChannels = format.mChannelsPerFrame;
  }
}

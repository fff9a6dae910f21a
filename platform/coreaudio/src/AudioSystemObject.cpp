/*
 * Answers the three properties of the system object from the registry it belongs to. Each property
 * call first passes hasProperty, which admits only the global scope and main element, and then
 * branches on the selector; the last branch can therefore assume the run loop. The device list and
 * the UID lookup work on a copy of the registry's ids, so devices may come and go while they run.
 * The IO calls are refused, as there is no device behind this object.
 */
#include "AudioSystemObject.h"

#include <CoreFoundation/CoreFoundation.h>
#include <PlatformCoreAudio/AudioObjectRegistry.h>

#include <algorithm>
#include <cstring>

namespace platform::coreaudio {

namespace {

constexpr AudioObjectPropertyAddress kUIDAddress = {kAudioDevicePropertyDeviceUID,
                                                    kAudioObjectPropertyScopeGlobal,
                                                    kAudioObjectPropertyElementMain};

}  // namespace

bool AudioSystemObject::hasProperty(const AudioObjectPropertyAddress& address) const {
  // The comparison is exact, so a wildcard scope or element is not accepted here, unlike in
  // listener matching.
  if (address.mScope != kAudioObjectPropertyScopeGlobal ||
      address.mElement != kAudioObjectPropertyElementMain) {
    return false;
  }
  return address.mSelector == kAudioHardwarePropertyDevices ||
         address.mSelector == kAudioHardwarePropertyTranslateUIDToDevice ||
         address.mSelector == kAudioHardwarePropertyRunLoop;
}

OSStatus AudioSystemObject::isPropertySettable(const AudioObjectPropertyAddress& address,
                                               Boolean& settable) const {
  if (!hasProperty(address)) return kAudioHardwareUnknownPropertyError;
  settable = address.mSelector == kAudioHardwarePropertyRunLoop;
  return kAudioHardwareNoError;
}

OSStatus AudioSystemObject::getPropertyDataSize(const AudioObjectPropertyAddress& address, UInt32,
                                                const void*, UInt32& dataSize) const {
  if (!hasProperty(address)) return kAudioHardwareUnknownPropertyError;
  switch (address.mSelector) {
    case kAudioHardwarePropertyDevices:
      // Right only for this moment: three devices give 12 bytes, but the list may change before
      // the client fetches it, which is why getPropertyData counts afresh.
      dataSize = UInt32(registry_.devices().size() * sizeof(AudioObjectID));
      break;
    case kAudioHardwarePropertyTranslateUIDToDevice:
      dataSize = sizeof(AudioObjectID);
      break;
    // Only the run loop is left, since hasProperty has turned away other selectors.
    default:
      dataSize = sizeof(CFRunLoopRef);
      break;
  }
  return kAudioHardwareNoError;
}

OSStatus AudioSystemObject::getPropertyData(const AudioObjectPropertyAddress& address,
                                            UInt32 qualifierSize, const void* qualifier,
                                            UInt32& ioDataSize, void* data) const {
  if (!hasProperty(address)) return kAudioHardwareUnknownPropertyError;
  if (address.mSelector == kAudioHardwarePropertyDevices) {
    const std::vector<AudioObjectID> ids = registry_.devices();
    // Rounds down to whole ids and does not fail when room is short: with three devices and 10
    // bytes, two ids are written and the size becomes 8.
    const size_t count = std::min<size_t>(ids.size(), ioDataSize / sizeof(AudioObjectID));
    // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
    if (count != 0) std::memcpy(data, ids.data(), count * sizeof(AudioObjectID));
    ioDataSize = UInt32(count * sizeof(AudioObjectID));
    return kAudioHardwareNoError;
  }
  if (address.mSelector == kAudioHardwarePropertyTranslateUIDToDevice) {
    // The qualifier carries the CFStringRef itself, not its characters, so it must be at least as
    // large as a pointer; larger buffers are accepted.
    if (qualifierSize < sizeof(CFStringRef) || ioDataSize < sizeof(AudioObjectID)) {
      return kAudioHardwareBadPropertySizeError;
    }
    if (qualifier == nullptr) return kAudioHardwareIllegalOperationError;
    CFStringRef uid;
    std::memcpy(&uid, qualifier, sizeof uid);
    // An unknown UID is no error: the call succeeds and the answer is kAudioObjectUnknown.
    const AudioObjectID device = deviceWithUID(uid);
    std::memcpy(data, &device, sizeof device);
    ioDataSize = sizeof device;
    return kAudioHardwareNoError;
  }
  if (ioDataSize < sizeof(CFRunLoopRef)) return kAudioHardwareBadPropertySizeError;
  const CFRunLoopRef none = nullptr;
  std::memcpy(data, &none, sizeof none);
  ioDataSize = sizeof none;
  return kAudioHardwareNoError;
}

OSStatus AudioSystemObject::setPropertyData(const AudioObjectPropertyAddress& address, UInt32,
                                            const void*, UInt32 dataSize, const void* data) {
  if (!hasProperty(address)) return kAudioHardwareUnknownPropertyError;
  if (address.mSelector != kAudioHardwarePropertyRunLoop) {
    return kAudioHardwareUnsupportedOperationError;
  }
  // The size must match exactly here, while a read accepts any buffer that is large enough.
  if (dataSize != sizeof(CFRunLoopRef)) return kAudioHardwareBadPropertySizeError;
  CFRunLoopRef runLoop;
  std::memcpy(&runLoop, data, sizeof runLoop);
  // Listeners always run on the notification thread; a run loop of the
  // client's own cannot be honoured, so only null is accepted.
  return runLoop == nullptr ? kAudioHardwareNoError : kAudioHardwareUnsupportedOperationError;
}

AudioObjectID AudioSystemObject::deviceWithUID(const void* uid) const {
  // Null is tested first because CFGetTypeID needs a real object; anything but a string cannot
  // equal a UID.
  if (uid == nullptr || CFGetTypeID(uid) != CFStringGetTypeID()) return kAudioObjectUnknown;
  for (const AudioObjectID id : registry_.devices()) {
    CFTypeRef deviceUID = nullptr;
    UInt32 size = sizeof deviceUID;
    // The registry looks each id up again, so a device unpublished since the list was copied
    // answers an error and is skipped. A null or wrongly sized answer is skipped too, as CFEqual
    // needs two valid objects.
    if (registry_.getPropertyData(id, kUIDAddress, 0, nullptr, size, &deviceUID) !=
            kAudioHardwareNoError ||
        size != sizeof deviceUID || deviceUID == nullptr) {
      continue;
    }
    const bool same = CFEqual(deviceUID, uid);
    // A UID read from a device comes with a reference that the caller owns, so it is released on
    // each pass, before the match can return.
    CFRelease(deviceUID);
    if (same) return id;
  }
  return kAudioObjectUnknown;
}

OSStatus AudioSystemObject::createIOProcID(AudioObjectID, AudioDeviceIOProc, void*,
                                           AudioDeviceIOProcID&) {
  return kAudioHardwareBadDeviceError;
}

OSStatus AudioSystemObject::destroyIOProcID(AudioDeviceIOProcID) {
  return kAudioHardwareBadDeviceError;
}

OSStatus AudioSystemObject::start(AudioDeviceIOProcID) {
  return kAudioHardwareBadDeviceError;
}

OSStatus AudioSystemObject::stop(AudioDeviceIOProcID) {
  return kAudioHardwareBadDeviceError;
}

}  // namespace platform::coreaudio

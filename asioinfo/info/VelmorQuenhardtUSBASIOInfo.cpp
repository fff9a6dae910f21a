/*
 * Looks a device up by name for the host. getDeviceInfo copies the Core Audio name, findListed
 * compares it with each listed name, and the three result bytes are written only after a match.
 * Every reference count call ends in FObject, so pointers to either interface keep the same object
 * alive.
 */
#include "info/VelmorQuenhardtUSBASIOInfo.h"

#include <CoreAudio/AudioHardware.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstring>
#include <new>

#include "info/ListedDevices.h"

namespace Quenhardt {

namespace {

// The device's name; null when it cannot be read. Anything other than one
// CFString (a short answer, another type, a null reference) is a failed read.
CFStringRef copyDeviceName(AudioObjectID deviceId) {
  const AudioObjectPropertyAddress address = {
      kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
  CFStringRef name = nullptr;
  UInt32 size = sizeof name;
  if (AudioObjectGetPropertyData(deviceId, &address, 0, nullptr, &size, &name) != noErr) {
    return nullptr;
  }
  // A successful call may still give fewer bytes than a reference, so the size is tested before
  // name is used.
  if (size != sizeof name || name == nullptr) return nullptr;
  if (CFGetTypeID(name) != CFStringGetTypeID()) {
    // The property hands over a retained object, so one of the wrong type must be released here.
    CFRelease(name);
    return nullptr;
  }
  return name;
}

const ListedDevice* findListed(CFStringRef name) {
  const CFRange whole = CFRangeMake(0, CFStringGetLength(name));
  for (const ListedDevice& listed : kListedDevices) {
    CFStringRef text =
        CFStringCreateWithCString(kCFAllocatorDefault, listed.name, kCFStringEncodingASCII);
    // The range covers the whole device name, so "Quenhardt TK9X Pro" does not equal "Quenhardt
    // TK9X"; only case is ignored.
    const bool equal = text != nullptr &&
                       CFStringCompareWithOptions(name, text, whole, kCFCompareCaseInsensitive) ==
                           kCFCompareEqualTo;
    if (text != nullptr) CFRelease(text);
    if (equal) return &listed;
  }
  return nullptr;
}

}  // namespace

FUnknown* VelmorQuenhardtUSBASIOInfo::create(void*) {
  auto* info = new (std::nothrow) VelmorQuenhardtUSBASIOInfo;
  // Both interfaces bring their own FUnknown, so the cast names the one reached through
  // IPluginBase.
  return info != nullptr ? static_cast<IPluginBase*>(info) : nullptr;
}

Result VelmorQuenhardtUSBASIOInfo::queryInterface(const uint8_t* iid, void** object) {
  if (object == nullptr) return Results::kNoInterface;
  if (IPluginBase::iid.matches(iid)) {
    addRef();
    *object = static_cast<IPluginBase*>(this);
    return Results::kSuccess;
  }
  if (Tessivar::ITessivarInfo::iid.matches(iid)) {
    addRef();
    *object = static_cast<Tessivar::ITessivarInfo*>(this);
    return Results::kSuccess;
  }
  return FObject::queryInterface(iid, object);
}

uint32_t VelmorQuenhardtUSBASIOInfo::addRef() {
  return FObject::addRef();
}

uint32_t VelmorQuenhardtUSBASIOInfo::release() {
  return FObject::release();
}

const char* VelmorQuenhardtUSBASIOInfo::className() const {
  return kClassName;
}

bool VelmorQuenhardtUSBASIOInfo::isTypeOf(const char* name, bool includeBaseClasses) const {
  if (name == nullptr) return false;
  if (std::strcmp(name, kClassName) == 0) return true;
  return includeBaseClasses && FObject::isTypeOf(name, true);
}

Result VelmorQuenhardtUSBASIOInfo::initialize(FUnknown*) {
  return Results::kSuccess;
}

Result VelmorQuenhardtUSBASIOInfo::terminate() {
  return Results::kSuccess;
}

Result VelmorQuenhardtUSBASIOInfo::getDeviceInfo(uint32_t deviceId, uint8_t* result) {
  if (result == nullptr) return kReadFailed;
  CFStringRef name = copyDeviceName(deviceId);
  if (name == nullptr) return kReadFailed;
  const ListedDevice* listed = findListed(name);
  // listed points into the constant table, not into name, so it stays valid after this release.
  CFRelease(name);
  if (listed == nullptr) return kNotListed;
  // "Quenhardt TK5X DAW" gives 1, 0, 0.
  result[0] = 1;
  result[1] = listed->flag;
  result[2] = 0;
  return kListed;
}

}  // namespace Quenhardt

/*
 * Keeps a table of property values keyed by selector, scope and element, and answers property
 * calls from it. A value is either a byte vector or a CF object held with a reference of its own.
 * The provider's setters publish or replace entries, while setPropertyData lets a client overwrite
 * an entry that exists and is marked settable. The property methods look entries up under lock_,
 * so a reader gets one complete value. IO calls bypass the table and go straight to io_.
 */
#include <CoreAudio/AudioHardwareBase.h>
#include <PlatformCoreAudio/PublishedAudioObject.h>

#include <cstring>

namespace platform::coreaudio {

PublishedAudioObject::Key PublishedAudioObject::key(const AudioObjectPropertyAddress& address) {
  return {address.mSelector, address.mScope, address.mElement};
}

UInt32 PublishedAudioObject::sizeOf(const Value& value) {
  // A byte property is as large as its stored vector; an object property is as large as the
  // reference itself, whatever it refers to.
  if (const auto* bytes = std::get_if<std::vector<UInt8>>(&value)) return UInt32(bytes->size());
  return sizeof(CFTypeRef);
}

// The caller must hold lock_. Only the value is replaced, so an entry already marked settable
// stays so when a new value is published; a missing entry is created.
void PublishedAudioObject::store(const AudioObjectPropertyAddress& address, Value value) {
  values_[key(address)].value = std::move(value);
}

void PublishedAudioObject::setObject(const AudioObjectPropertyAddress& address, CFTypeRef value) {
  // Retained before lock_ is taken, to keep the locked part short. A null value is stored too, and
  // the property then exists with a null answer.
  Object held(value != nullptr ? CFRetain(value) : nullptr);
  std::lock_guard lock(lock_);
  store(address, std::move(held));
}

void PublishedAudioObject::setBytes(const AudioObjectPropertyAddress& address, const void* bytes,
                                    UInt32 size) {
  const auto* first = static_cast<const UInt8*>(bytes);
  std::vector<UInt8> copy(first, first + size);
  std::lock_guard lock(lock_);
  store(address, std::move(copy));
}

bool PublishedAudioObject::setSettable(const AudioObjectPropertyAddress& address, bool settable) {
  std::lock_guard lock(lock_);
  const auto found = values_.find(key(address));
  // The flag lives in the entry, so a value must be published before it can be marked; removing
  // the property drops the flag with it.
  if (found == values_.end()) return false;
  found->second.settable = settable;
  return true;
}

void PublishedAudioObject::removeProperty(const AudioObjectPropertyAddress& address) {
  std::lock_guard lock(lock_);
  values_.erase(key(address));
}

bool PublishedAudioObject::hasProperty(const AudioObjectPropertyAddress& address) const {
  std::lock_guard lock(lock_);
  return values_.count(key(address)) != 0;
}

OSStatus PublishedAudioObject::isPropertySettable(const AudioObjectPropertyAddress& address,
                                                  Boolean& settable) const {
  std::lock_guard lock(lock_);
  const auto found = values_.find(key(address));
  if (found == values_.end()) return kAudioHardwareUnknownPropertyError;
  settable = found->second.settable;
  return kAudioHardwareNoError;
}

OSStatus PublishedAudioObject::getPropertyDataSize(const AudioObjectPropertyAddress& address,
                                                   UInt32, const void*, UInt32& dataSize) const {
  std::lock_guard lock(lock_);
  const auto found = values_.find(key(address));
  if (found == values_.end()) return kAudioHardwareUnknownPropertyError;
  dataSize = sizeOf(found->second.value);
  return kAudioHardwareNoError;
}

OSStatus PublishedAudioObject::getPropertyData(const AudioObjectPropertyAddress& address, UInt32,
                                               const void*, UInt32& ioDataSize, void* data) const {
  std::lock_guard lock(lock_);
  const auto found = values_.find(key(address));
  if (found == values_.end()) return kAudioHardwareUnknownPropertyError;
  const Value& value = found->second.value;
  const UInt32 size = sizeOf(value);
  // A larger buffer is fine, and ioDataSize is lowered to the bytes written. A smaller one fails
  // before data or ioDataSize is touched.
  if (ioDataSize < size) return kAudioHardwareBadPropertySizeError;
  if (const auto* bytes = std::get_if<std::vector<UInt8>>(&value)) {
    if (size != 0) std::memcpy(data, bytes->data(), size);
  } else {
    const void* object = std::get<Object>(value).get();
    // The reader receives its own reference and has to release it. Retaining under lock_ keeps a
    // concurrent set from releasing the object first.
    CFTypeRef answer = object != nullptr ? CFRetain(object) : nullptr;
    std::memcpy(data, &answer, sizeof answer);
  }
  ioDataSize = size;
  return kAudioHardwareNoError;
}

OSStatus PublishedAudioObject::setPropertyData(const AudioObjectPropertyAddress& address, UInt32,
                                               const void*, UInt32 dataSize, const void* data) {
  std::lock_guard lock(lock_);
  const auto found = values_.find(key(address));
  if (found == values_.end()) return kAudioHardwareUnknownPropertyError;
  if (!found->second.settable) return kAudioHardwareUnsupportedOperationError;
  Value& value = found->second.value;
  // A client cannot resize a property: a value published as 8 bytes accepts exactly 8, which also
  // keeps the copy below inside the vector.
  if (dataSize != sizeOf(value)) return kAudioHardwareBadPropertySizeError;
  if (auto* bytes = std::get_if<std::vector<UInt8>>(&value)) {
    if (dataSize != 0) std::memcpy(bytes->data(), data, dataSize);
  } else {
    CFTypeRef object;
    std::memcpy(&object, data, sizeof object);
    // The new object is retained before the assignment lets go of the old one, so setting the
    // object already stored works.
    value = Object(object != nullptr ? CFRetain(object) : nullptr);
  }
  return kAudioHardwareNoError;
}

OSStatus PublishedAudioObject::createIOProcID(AudioObjectID device, AudioDeviceIOProc proc,
                                              void* clientData, AudioDeviceIOProcID& procId) {
  return io_.create(device, proc, clientData, procId);
}

OSStatus PublishedAudioObject::destroyIOProcID(AudioDeviceIOProcID procId) {
  return io_.destroy(procId);
}

OSStatus PublishedAudioObject::start(AudioDeviceIOProcID procId) {
  return io_.start(procId);
}

OSStatus PublishedAudioObject::stop(AudioDeviceIOProcID procId) {
  return io_.stop(procId);
}

}  // namespace platform::coreaudio

#include <CoreAudio/AudioHardwareBase.h>
#include <PlatformCoreAudio/PublishedAudioObject.h>

#include <cstring>

namespace platform::coreaudio {

void PublishedAudioObject::Releaser::operator()(const void* object) const {
  if (object != nullptr) CFRelease(object);
}

PublishedAudioObject::Key PublishedAudioObject::key(const AudioObjectPropertyAddress& address) {
  return {address.mSelector, address.mScope, address.mElement};
}

UInt32 PublishedAudioObject::sizeOf(const Value& value) {
  if (const auto* bytes = std::get_if<std::vector<UInt8>>(&value)) return UInt32(bytes->size());
  return sizeof(CFTypeRef);
}

void PublishedAudioObject::setObject(const AudioObjectPropertyAddress& address, CFTypeRef value) {
  Object held(value != nullptr ? CFRetain(value) : nullptr);
  std::lock_guard lock(m_lock);
  m_values.insert_or_assign(key(address), Value(std::move(held)));
}

void PublishedAudioObject::setBytes(const AudioObjectPropertyAddress& address, const void* bytes,
                                    UInt32 size) {
  const auto* first = static_cast<const UInt8*>(bytes);
  std::vector<UInt8> copy(first, first + size);
  std::lock_guard lock(m_lock);
  m_values.insert_or_assign(key(address), Value(std::move(copy)));
}

void PublishedAudioObject::removeProperty(const AudioObjectPropertyAddress& address) {
  std::lock_guard lock(m_lock);
  m_values.erase(key(address));
}

bool PublishedAudioObject::hasProperty(const AudioObjectPropertyAddress& address) const {
  std::lock_guard lock(m_lock);
  return m_values.count(key(address)) != 0;
}

OSStatus PublishedAudioObject::getPropertyDataSize(const AudioObjectPropertyAddress& address,
                                                   UInt32, const void*, UInt32& dataSize) const {
  std::lock_guard lock(m_lock);
  const auto found = m_values.find(key(address));
  if (found == m_values.end()) return kAudioHardwareUnknownPropertyError;
  dataSize = sizeOf(found->second);
  return kAudioHardwareNoError;
}

OSStatus PublishedAudioObject::getPropertyData(const AudioObjectPropertyAddress& address, UInt32,
                                               const void*, UInt32& ioDataSize, void* data) const {
  std::lock_guard lock(m_lock);
  const auto found = m_values.find(key(address));
  if (found == m_values.end()) return kAudioHardwareUnknownPropertyError;
  const UInt32 size = sizeOf(found->second);
  if (ioDataSize < size) return kAudioHardwareBadPropertySizeError;
  if (const auto* bytes = std::get_if<std::vector<UInt8>>(&found->second)) {
    if (size != 0) std::memcpy(data, bytes->data(), size);
  } else {
    const void* object = std::get<Object>(found->second).get();
    CFTypeRef answer = object != nullptr ? CFRetain(object) : nullptr;
    std::memcpy(data, &answer, sizeof answer);
  }
  ioDataSize = size;
  return kAudioHardwareNoError;
}

}  // namespace platform::coreaudio

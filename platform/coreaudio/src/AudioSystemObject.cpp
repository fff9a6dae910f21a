#include "AudioSystemObject.h"

#include <PlatformCoreAudio/AudioObjectRegistry.h>

#include <algorithm>
#include <cstring>

namespace platform::coreaudio {

bool AudioSystemObject::hasProperty(const AudioObjectPropertyAddress& address) const {
  return address.mSelector == kAudioHardwarePropertyDevices &&
         address.mScope == kAudioObjectPropertyScopeGlobal &&
         address.mElement == kAudioObjectPropertyElementMain;
}

OSStatus AudioSystemObject::getPropertyDataSize(const AudioObjectPropertyAddress& address, UInt32,
                                                const void*, UInt32& dataSize) const {
  if (!hasProperty(address)) return kAudioHardwareUnknownPropertyError;
  dataSize = UInt32(m_registry.devices().size() * sizeof(AudioObjectID));
  return kAudioHardwareNoError;
}

OSStatus AudioSystemObject::getPropertyData(const AudioObjectPropertyAddress& address, UInt32,
                                            const void*, UInt32& ioDataSize, void* data) const {
  if (!hasProperty(address)) return kAudioHardwareUnknownPropertyError;
  const std::vector<AudioObjectID> ids = m_registry.devices();
  const size_t count = std::min<size_t>(ids.size(), ioDataSize / sizeof(AudioObjectID));
  if (count != 0) std::memcpy(data, ids.data(), count * sizeof(AudioObjectID));
  ioDataSize = UInt32(count * sizeof(AudioObjectID));
  return kAudioHardwareNoError;
}

}  // namespace platform::coreaudio

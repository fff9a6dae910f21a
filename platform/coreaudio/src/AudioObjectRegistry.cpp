#include <PlatformCoreAudio/AudioObjectRegistry.h>

#include <algorithm>

#include "AudioSystemObject.h"

namespace platform::coreaudio {

namespace {

constexpr AudioObjectPropertyAddress kDevicesAddress = {kAudioHardwarePropertyDevices,
                                                        kAudioObjectPropertyScopeGlobal,
                                                        kAudioObjectPropertyElementMain};

}  // namespace

AudioObjectRegistry& AudioObjectRegistry::shared() {
  // Never destroyed: clients may still ask while the process exits.
  static auto* registry = new AudioObjectRegistry;
  return *registry;
}

AudioObjectRegistry::AudioObjectRegistry() : m_system(std::make_shared<AudioSystemObject>(*this)) {}

AudioObjectID AudioObjectRegistry::publishDevice(std::shared_ptr<AudioObjectProvider> device) {
  AudioObjectID id;
  {
    std::lock_guard lock(m_lock);
    id = m_nextId++;
    m_devices.emplace_back(id, std::move(device));
  }
  devicesChanged();
  return id;
}

bool AudioObjectRegistry::unpublish(AudioObjectID id) {
  {
    std::lock_guard lock(m_lock);
    const auto found = std::find_if(m_devices.begin(), m_devices.end(),
                                    [id](const auto& entry) { return entry.first == id; });
    if (found == m_devices.end()) return false;
    m_devices.erase(found);
  }
  m_listeners.removeObject(id);
  devicesChanged();
  return true;
}

std::vector<AudioObjectID> AudioObjectRegistry::devices() const {
  std::lock_guard lock(m_lock);
  std::vector<AudioObjectID> ids;
  ids.reserve(m_devices.size());
  for (const auto& entry : m_devices) ids.push_back(entry.first);
  return ids;
}

void AudioObjectRegistry::devicesChanged() {
  m_listeners.notify(kAudioObjectSystemObject, std::span(&kDevicesAddress, 1));
}

void AudioObjectRegistry::propertiesChanged(AudioObjectID id,
                                            std::span<const AudioObjectPropertyAddress> addresses) {
  m_listeners.notify(id, addresses);
}

std::shared_ptr<const AudioObjectProvider> AudioObjectRegistry::find(AudioObjectID id) const {
  if (id == kAudioObjectSystemObject) return m_system;
  std::lock_guard lock(m_lock);
  for (const auto& entry : m_devices) {
    if (entry.first == id) return entry.second;
  }
  return nullptr;
}

bool AudioObjectRegistry::hasProperty(AudioObjectID id,
                                      const AudioObjectPropertyAddress& address) const {
  const auto object = find(id);
  return object != nullptr && object->hasProperty(address);
}

OSStatus AudioObjectRegistry::getPropertyDataSize(AudioObjectID id,
                                                  const AudioObjectPropertyAddress& address,
                                                  UInt32 qualifierSize, const void* qualifier,
                                                  UInt32& dataSize) const {
  const auto object = find(id);
  if (object == nullptr) return kAudioHardwareBadObjectError;
  return object->getPropertyDataSize(address, qualifierSize, qualifier, dataSize);
}

OSStatus AudioObjectRegistry::getPropertyData(AudioObjectID id,
                                              const AudioObjectPropertyAddress& address,
                                              UInt32 qualifierSize, const void* qualifier,
                                              UInt32& ioDataSize, void* data) const {
  const auto object = find(id);
  if (object == nullptr) return kAudioHardwareBadObjectError;
  return object->getPropertyData(address, qualifierSize, qualifier, ioDataSize, data);
}

OSStatus AudioObjectRegistry::addListener(AudioObjectID id,
                                          const AudioObjectPropertyAddress& address,
                                          AudioObjectPropertyListenerProc listener,
                                          void* clientData) {
  if (find(id) == nullptr) return kAudioHardwareBadObjectError;
  m_listeners.add(id, address, listener, clientData);
  return kAudioHardwareNoError;
}

OSStatus AudioObjectRegistry::removeListener(AudioObjectID id,
                                             const AudioObjectPropertyAddress& address,
                                             AudioObjectPropertyListenerProc listener,
                                             void* clientData) {
  if (find(id) == nullptr) return kAudioHardwareBadObjectError;
  if (!m_listeners.remove(id, address, listener, clientData)) {
    return kAudioHardwareUnknownPropertyError;
  }
  return kAudioHardwareNoError;
}

}  // namespace platform::coreaudio

#pragma once
// The published audio objects of the process: the system object, and the
// devices that the audio server publishes (or a test, until it runs).
// Publishing gives a device its object id; the HAL client calls reach the
// devices through here. Thread-safe.

#include <CoreAudio/AudioHardware.h>
#include <PlatformCoreAudio/AudioObjectProvider.h>
#include <PlatformCoreAudio/PropertyListeners.h>

#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace platform::coreaudio {

class AudioObjectRegistry {
 public:
  static AudioObjectRegistry& shared();

  // A fresh id, never reused in the process; the system object's device list
  // changes and its listeners hear of it.
  AudioObjectID publishDevice(std::shared_ptr<AudioObjectProvider> device);
  // False for an id that is not a published device. The device's listeners
  // are dropped; calls already inside its provider finish on their own
  // reference to it.
  bool unpublish(AudioObjectID id);
  std::vector<AudioObjectID> devices() const;

  // Calls the listeners of the object whose address matches one of these.
  void propertiesChanged(AudioObjectID id, std::span<const AudioObjectPropertyAddress> addresses);

  // The client face, as the HAL client calls describe it.
  bool hasProperty(AudioObjectID id, const AudioObjectPropertyAddress& address) const;
  OSStatus getPropertyDataSize(AudioObjectID id, const AudioObjectPropertyAddress& address,
                               UInt32 qualifierSize, const void* qualifier, UInt32& dataSize) const;
  OSStatus getPropertyData(AudioObjectID id, const AudioObjectPropertyAddress& address,
                           UInt32 qualifierSize, const void* qualifier, UInt32& ioDataSize,
                           void* data) const;
  OSStatus addListener(AudioObjectID id, const AudioObjectPropertyAddress& address,
                       AudioObjectPropertyListenerProc listener, void* clientData);
  OSStatus removeListener(AudioObjectID id, const AudioObjectPropertyAddress& address,
                          AudioObjectPropertyListenerProc listener, void* clientData);

 private:
  AudioObjectRegistry();
  std::shared_ptr<const AudioObjectProvider> find(AudioObjectID id) const;
  void devicesChanged();

  mutable std::mutex m_lock;
  std::shared_ptr<const AudioObjectProvider> m_system;
  std::vector<std::pair<AudioObjectID, std::shared_ptr<const AudioObjectProvider>>> m_devices;
  AudioObjectID m_nextId = kAudioObjectSystemObject + 1;
  PropertyListeners m_listeners;
};

}  // namespace platform::coreaudio

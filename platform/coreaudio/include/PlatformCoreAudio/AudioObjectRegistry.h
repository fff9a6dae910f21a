#pragma once
// The published audio objects of the process: the system object, and the
// devices that the audio server publishes (or a test, until it runs).
// Publishing gives a device its object id; the HAL client calls reach the
// devices through here. Thread-safe; publishing and unpublishing never wait
// for listeners.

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
  // The process's registry, the one the HAL client calls reach.
  static AudioObjectRegistry& shared();
  // A registry of its own, for an audio server under test.
  AudioObjectRegistry();
  ~AudioObjectRegistry() = default;
  AudioObjectRegistry(const AudioObjectRegistry&) = delete;
  AudioObjectRegistry& operator=(const AudioObjectRegistry&) = delete;

  // A fresh id, never reused in the process; the system object's device list
  // changes and its listeners hear of it. A null device is refused with
  // kAudioObjectUnknown.
  AudioObjectID publishDevice(std::shared_ptr<AudioObjectProvider> device);
  // False for an id that is not a published device. The device's listeners
  // are dropped; calls already inside its provider finish on their own
  // reference to it.
  bool unpublish(AudioObjectID id);
  std::vector<AudioObjectID> devices() const;

  // While one lives, the device list's listeners hear nothing of publishing
  // and unpublishing; when the last one ends they hear once, if the list
  // changed meanwhile.
  class DeviceListChange {
   public:
    explicit DeviceListChange(AudioObjectRegistry& registry);
    ~DeviceListChange();
    DeviceListChange(const DeviceListChange&) = delete;
    DeviceListChange& operator=(const DeviceListChange&) = delete;

   private:
    AudioObjectRegistry& registry_;
  };

  // Queues a report for the listeners of the object whose address matches
  // one of these; they are called on the notification thread.
  void propertiesChanged(AudioObjectID id, std::span<const AudioObjectPropertyAddress> addresses);
  // For tests: returns once every report made so far has been delivered.
  void drainNotifications();
  // For tests: how many property listeners are registered.
  size_t listenerCount();
  // For tests: adding a listener for this selector of a published device
  // fails with status (any selector for the wildcard); noErr lifts it.
  void refuseListeners(AudioObjectID id, AudioObjectPropertySelector selector, OSStatus status);

  // The client face, as the HAL client calls describe it.
  bool hasProperty(AudioObjectID id, const AudioObjectPropertyAddress& address) const;
  OSStatus isPropertySettable(AudioObjectID id, const AudioObjectPropertyAddress& address,
                              Boolean& settable) const;
  OSStatus getPropertyDataSize(AudioObjectID id, const AudioObjectPropertyAddress& address,
                               UInt32 qualifierSize, const void* qualifier, UInt32& dataSize) const;
  OSStatus getPropertyData(AudioObjectID id, const AudioObjectPropertyAddress& address,
                           UInt32 qualifierSize, const void* qualifier, UInt32& ioDataSize,
                           void* data) const;
  OSStatus setPropertyData(AudioObjectID id, const AudioObjectPropertyAddress& address,
                           UInt32 qualifierSize, const void* qualifier, UInt32 dataSize,
                           const void* data);
  OSStatus addListener(AudioObjectID id, const AudioObjectPropertyAddress& address,
                       AudioObjectPropertyListenerProc listener, void* clientData);
  OSStatus removeListener(AudioObjectID id, const AudioObjectPropertyAddress& address,
                          AudioObjectPropertyListenerProc listener, void* clientData);
  OSStatus createIOProcID(AudioObjectID id, AudioDeviceIOProc proc, void* clientData,
                          AudioDeviceIOProcID& procId);
  OSStatus destroyIOProcID(AudioObjectID id, AudioDeviceIOProcID procId);
  OSStatus start(AudioObjectID id, AudioDeviceIOProcID procId);
  OSStatus stop(AudioObjectID id, AudioDeviceIOProcID procId);

 private:
  struct Refusal {
    AudioObjectID object;
    AudioObjectPropertySelector selector;
    OSStatus status;
  };

  std::shared_ptr<AudioObjectProvider> find(AudioObjectID id) const;
  bool isPublished(AudioObjectID id) const;                                        // under lock_
  OSStatus refusal(AudioObjectID id, AudioObjectPropertySelector selector) const;  // under lock_
  void devicesChanged();

  mutable std::mutex lock_;  // taken before the listeners' own lock
  std::shared_ptr<AudioObjectProvider> system_;
  std::vector<std::pair<AudioObjectID, std::shared_ptr<AudioObjectProvider>>> devices_;
  std::vector<Refusal> refusals_;
  AudioObjectID nextId_ = kAudioObjectSystemObject + 1;
  int listChanges_ = 0;  // DeviceListChange objects alive
  bool listChangedMeanwhile_ = false;
  PropertyListeners listeners_;
};

}  // namespace platform::coreaudio

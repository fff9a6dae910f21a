#pragma once
// The system object: answers the list of published devices, finds a device
// by its UID and holds the notification run loop, which is always null.

#include <PlatformCoreAudio/AudioObjectProvider.h>

namespace platform::coreaudio {

class AudioObjectRegistry;

class AudioSystemObject final : public AudioObjectProvider {
 public:
  explicit AudioSystemObject(const AudioObjectRegistry& registry) : registry_(registry) {}

  bool hasProperty(const AudioObjectPropertyAddress& address) const override;
  OSStatus isPropertySettable(const AudioObjectPropertyAddress& address,
                              Boolean& settable) const override;
  OSStatus getPropertyDataSize(const AudioObjectPropertyAddress& address, UInt32 qualifierSize,
                               const void* qualifier, UInt32& dataSize) const override;
  // 'dev#' writes as many whole ids as the room holds.
  OSStatus getPropertyData(const AudioObjectPropertyAddress& address, UInt32 qualifierSize,
                           const void* qualifier, UInt32& ioDataSize, void* data) const override;
  OSStatus setPropertyData(const AudioObjectPropertyAddress& address, UInt32 qualifierSize,
                           const void* qualifier, UInt32 dataSize, const void* data) override;

  // Not a device: each answers '!dev'.
  OSStatus createIOProcID(AudioObjectID device, AudioDeviceIOProc proc, void* clientData,
                          AudioDeviceIOProcID& procId) override;
  OSStatus destroyIOProcID(AudioDeviceIOProcID procId) override;
  OSStatus start(AudioDeviceIOProcID procId) override;
  OSStatus stop(AudioDeviceIOProcID procId) override;

 private:
  // The first published device whose 'uid ' equals uid, else kAudioObjectUnknown.
  AudioObjectID deviceWithUID(const void* uid) const;

  const AudioObjectRegistry& registry_;
};

}  // namespace platform::coreaudio

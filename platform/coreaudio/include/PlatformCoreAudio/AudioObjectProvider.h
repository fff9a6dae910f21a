#pragma once
// What answers the HAL client calls for one published object. The audio
// server answers for the devices of its plug-ins; tests publish
// PublishedAudioObject tables. Called on any client thread, never under the
// registry's lock, so an answer may itself call into the registry.

#include <CoreAudio/AudioHardwareBase.h>

namespace platform::coreaudio {

class AudioObjectProvider {
 public:
  virtual ~AudioObjectProvider() = default;

  virtual bool hasProperty(const AudioObjectPropertyAddress& address) const = 0;
  virtual OSStatus getPropertyDataSize(const AudioObjectPropertyAddress& address,
                                       UInt32 qualifierSize, const void* qualifier,
                                       UInt32& dataSize) const = 0;
  // ioDataSize brings the room in data and takes back the bytes written.
  virtual OSStatus getPropertyData(const AudioObjectPropertyAddress& address, UInt32 qualifierSize,
                                   const void* qualifier, UInt32& ioDataSize, void* data) const = 0;
};

}  // namespace platform::coreaudio

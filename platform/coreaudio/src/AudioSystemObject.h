#pragma once
// The system object: answers the list of published devices.

#include <PlatformCoreAudio/AudioObjectProvider.h>

namespace platform::coreaudio {

class AudioObjectRegistry;

class AudioSystemObject final : public AudioObjectProvider {
 public:
  explicit AudioSystemObject(const AudioObjectRegistry& registry) : m_registry(registry) {}

  bool hasProperty(const AudioObjectPropertyAddress& address) const override;
  OSStatus getPropertyDataSize(const AudioObjectPropertyAddress& address, UInt32 qualifierSize,
                               const void* qualifier, UInt32& dataSize) const override;
  // Writes as many whole ids as the room holds.
  OSStatus getPropertyData(const AudioObjectPropertyAddress& address, UInt32 qualifierSize,
                           const void* qualifier, UInt32& ioDataSize, void* data) const override;

 private:
  const AudioObjectRegistry& m_registry;
};

}  // namespace platform::coreaudio

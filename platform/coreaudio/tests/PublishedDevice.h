#pragma once
// A device published for the length of a test.

#include <CoreAudio/CoreAudio.h>
#include <CoreFoundation/CoreFoundation.h>
#include <PlatformCoreAudio/AudioObjectRegistry.h>
#include <PlatformCoreAudio/PublishedAudioObject.h>

#include <memory>

constexpr AudioObjectPropertyAddress kNameAddress = {
    kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
constexpr AudioObjectPropertyAddress kDevicesAddress = {kAudioHardwarePropertyDevices,
                                                        kAudioObjectPropertyScopeGlobal,
                                                        kAudioObjectPropertyElementMain};

inline void drainNotifications() {
  platform::coreaudio::AudioObjectRegistry::shared().drainNotifications();
}

class PublishedDevice {
 public:
  PublishedDevice()
      : m_object(std::make_shared<platform::coreaudio::PublishedAudioObject>()),
        m_id(registry().publishDevice(m_object)) {}
  explicit PublishedDevice(CFStringRef name) : PublishedDevice() {
    m_object->setObject(kNameAddress, name);
  }
  ~PublishedDevice() { registry().unpublish(m_id); }
  PublishedDevice(const PublishedDevice&) = delete;
  PublishedDevice& operator=(const PublishedDevice&) = delete;

  AudioObjectID id() const { return m_id; }
  platform::coreaudio::PublishedAudioObject& properties() { return *m_object; }

  static platform::coreaudio::AudioObjectRegistry& registry() {
    return platform::coreaudio::AudioObjectRegistry::shared();
  }

 private:
  std::shared_ptr<platform::coreaudio::PublishedAudioObject> m_object;
  AudioObjectID m_id;
};

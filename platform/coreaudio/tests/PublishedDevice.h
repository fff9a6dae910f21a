/*
 * Publishes a device in the shared registry on construction and unpublishes it on destruction, so
 * a C++ scope decides how long its ID is valid.
 */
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
      : object_(std::make_shared<platform::coreaudio::PublishedAudioObject>()),
        id_(registry().publishDevice(object_)) {}
  // The delegated constructor has already published the device when the name is set, so for a
  // moment it is visible without one.
  explicit PublishedDevice(CFStringRef name) : PublishedDevice() {
    object_->setObject(kNameAddress, name);
  }
  // Ignores the result, since a test may have unpublished the device itself.
  ~PublishedDevice() { registry().unpublish(id_); }
  PublishedDevice(const PublishedDevice&) = delete;
  PublishedDevice& operator=(const PublishedDevice&) = delete;

  AudioObjectID id() const { return id_; }
  platform::coreaudio::PublishedAudioObject& properties() { return *object_; }

  static platform::coreaudio::AudioObjectRegistry& registry() {
    return platform::coreaudio::AudioObjectRegistry::shared();
  }

 private:
  // Must stay declared before id_: members are initialized in this order, and the initializer of
  // id_ passes object_ to publishDevice.
  std::shared_ptr<platform::coreaudio::PublishedAudioObject> object_;
  AudioObjectID id_;
};

#pragma once
// A simulated computer with HAL plug-in bundles installed in its HAL folder
// (linked from where the build staged them) and an audio server over a
// registry; the test plug-in's hooks, looked up in its loaded bundle.

#include <CoreAudio/AudioHardware.h>
#include <PlatformCoreAudio/AudioServer.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TemporaryRoot.h"

class ServedPlugIn {
 public:
  // Installs the bundles (staged bundle folders) and starts a server over
  // the registry; loads nothing yet.
  ServedPlugIn(const std::vector<std::string>& bundles,
               platform::coreaudio::AudioObjectRegistry& registry =
                   platform::coreaudio::AudioObjectRegistry::shared())
      : registry(registry) {
    const std::filesystem::path folder = platform::hostPath("/Library/Audio/Plug-Ins/HAL");
    std::filesystem::create_directories(folder);
    for (const std::string& bundle : bundles) {
      std::filesystem::create_directory_symlink(bundle,
                                                folder / std::filesystem::path(bundle).filename());
    }
    server = std::make_unique<platform::coreaudio::AudioServer>(registry);
  }

  // The published device whose 'uid ' is this, or kAudioObjectUnknown.
  AudioObjectID deviceWithUID(const char* uid) const {
    for (AudioObjectID id : registry.devices()) {
      const AudioObjectPropertyAddress address{kAudioDevicePropertyDeviceUID,
                                               kAudioObjectPropertyScopeGlobal, 0};
      CFStringRef text = nullptr;
      UInt32 size = sizeof text;
      if (registry.getPropertyData(id, address, 0, nullptr, size, &text) != 0 || !text) continue;
      char buffer[128] = {};
      CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8);
      CFRelease(text);
      if (std::string(buffer) == uid) return id;
    }
    return kAudioObjectUnknown;
  }

  TemporaryRoot root;
  platform::coreaudio::AudioObjectRegistry& registry;
  std::unique_ptr<platform::coreaudio::AudioServer> server;
};

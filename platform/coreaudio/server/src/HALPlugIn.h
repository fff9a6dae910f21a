#pragma once
// One loaded HAL plug-in: its driver interface, the host interface the
// server hands it, and the devices published for it. Reports and change
// requests from the plug-in, from any of its threads, are carried out on
// the plug-in's serial queue.

#include <CoreAudio/AudioServerPlugIn.h>
#include <PlatformCF/CFOwned.h>
#include <dispatch/dispatch.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "ConfigurationChanges.h"
#include "PlugInDevice.h"
#include "PublishedIds.h"

namespace platform::coreaudio {

class AudioObjectRegistry;

class HALPlugIn {
 public:
  // Null when the bundle offers no factory for the plug-in type, or its
  // instance gives no driver interface or fails to initialise.
  static std::unique_ptr<HALPlugIn> load(CFURLRef bundle, AudioObjectRegistry& registry);
  ~HALPlugIn();
  HALPlugIn(const HALPlugIn&) = delete;
  HALPlugIn& operator=(const HALPlugIn&) = delete;

  void drain();
  // The published device, or null.
  std::shared_ptr<PlugInDevice> device(AudioObjectID published) const;
  void setManualCycles(bool manual);

 private:
  struct Host {
    AudioServerPlugInHostInterface table;  // first: the host reference is its address
    HALPlugIn* owner;
  };
  struct Change {
    HALPlugIn* owner;
    AudioObjectID device;
    UInt64 action;
    void* info;
    std::uint64_t number;  // the device's request number
  };

  HALPlugIn(platform::cf::CFOwned<CFPlugInRef> plugIn, AudioServerPlugInDriverRef driver,
            AudioObjectRegistry& registry);
  static HALPlugIn& ownerOf(AudioServerPlugInHostRef host);
  static OSStatus propertiesChanged(AudioServerPlugInHostRef host, AudioObjectID object,
                                    UInt32 count, const AudioObjectPropertyAddress* addresses);
  static OSStatus copyFromStorage(AudioServerPlugInHostRef, CFStringRef, CFPropertyListRef* out);
  static OSStatus writeToStorage(AudioServerPlugInHostRef, CFStringRef, CFPropertyListRef);
  static OSStatus deleteFromStorage(AudioServerPlugInHostRef, CFStringRef);
  static OSStatus requestChange(AudioServerPlugInHostRef host, AudioObjectID device, UInt64 action,
                                void* info);
  // On the queue: the plug-in's device list again; new devices are
  // published, gone ones unpublished.
  void refreshDevices();
  // A change for a device that is gone by then is aborted.
  void performChange(const Change& change);
  // Unpublishes a device that leaves and stops its IO.
  void retire(PlugInDevice& device);
  std::shared_ptr<PlugInDevice> owner(AudioObjectID driverObject) const;

  platform::cf::CFOwned<CFPlugInRef> plugIn_;
  const AudioServerPlugInDriverRef driver_;
  AudioObjectRegistry& registry_;
  Host host_;
  dispatch_queue_t queue_;
  mutable std::mutex lock_;  // guards the devices
  std::vector<std::shared_ptr<PlugInDevice>> devices_;
  const std::shared_ptr<PublishedIds> published_ = std::make_shared<PublishedIds>();
  const std::shared_ptr<ConfigurationChanges> changes_;
  std::atomic<bool> manual_{false};  // read by the devices' IO threads
  bool closing_ = false;             // the server unloads the plug-in
};

}  // namespace platform::coreaudio

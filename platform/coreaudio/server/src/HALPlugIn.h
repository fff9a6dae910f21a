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

  platform::cf::CFOwned<CFPlugInRef> m_plugIn;
  const AudioServerPlugInDriverRef m_driver;
  AudioObjectRegistry& m_registry;
  Host m_host;
  dispatch_queue_t m_queue;
  mutable std::mutex m_lock;  // guards the devices
  std::vector<std::shared_ptr<PlugInDevice>> m_devices;
  const std::shared_ptr<PublishedIds> m_published = std::make_shared<PublishedIds>();
  const std::shared_ptr<ConfigurationChanges> m_changes;
  std::atomic<bool> m_manual{false};  // read by the devices' IO threads
  bool m_closing = false;             // the server unloads the plug-in
};

}  // namespace platform::coreaudio

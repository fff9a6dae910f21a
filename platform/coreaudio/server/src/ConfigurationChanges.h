#pragma once
// The configuration changes a plug-in's devices ask for, by the plug-in's
// device ids: each request is numbered, and a change the plug-in fails to
// make is kept with its status, so that a client's set that asked for it
// can answer that failure. Shared by the plug-in and its devices, which a
// client's call may keep a little longer than the plug-in.

#include <CoreAudio/AudioServerPlugIn.h>
#include <dispatch/dispatch.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace platform::coreaudio {

class ConfigurationChanges {
 public:
  // The queue on which the server makes the changes, retained.
  explicit ConfigurationChanges(dispatch_queue_t queue);
  ~ConfigurationChanges();
  ConfigurationChanges(const ConfigurationChanges&) = delete;
  ConfigurationChanges& operator=(const ConfigurationChanges&) = delete;

  // The number of the device's next request, taken before a set.
  std::uint64_t mark(AudioObjectID device) const;
  // Numbers a request of the device.
  std::uint64_t requested(AudioObjectID device);
  void performed(AudioObjectID device, std::uint64_t number, OSStatus status);
  // Waits until every change asked for so far has been made; the status of
  // the device's last failed change numbered from the mark, else 0.
  OSStatus awaitSince(AudioObjectID device, std::uint64_t mark) const;

 private:
  struct Device {
    AudioObjectID id;
    std::uint64_t next = 0;
    std::uint64_t failed = 0;  // the number of the last failed change, from 1
    OSStatus status = kAudioHardwareNoError;
  };
  Device& entry(AudioObjectID device) const;  // under lock_

  const dispatch_queue_t queue_;
  mutable std::mutex lock_;
  mutable std::vector<Device> devices_;
};

}  // namespace platform::coreaudio

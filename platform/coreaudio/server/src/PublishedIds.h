#pragma once
// The ids under which a plug-in's devices are published, by the plug-in's
// own device ids: answers that name devices are translated with it. Shared
// by the plug-in and its devices, which a client's call may keep a little
// longer than the plug-in.

#include <CoreAudio/AudioServerPlugIn.h>

#include <mutex>
#include <utility>
#include <vector>

namespace platform::coreaudio {

class PublishedIds {
 public:
  void set(AudioObjectID driverId, AudioObjectID publishedId);
  void remove(AudioObjectID driverId);
  // kAudioObjectUnknown for a device that is not published.
  AudioObjectID find(AudioObjectID driverId) const;

 private:
  mutable std::mutex lock_;
  std::vector<std::pair<AudioObjectID, AudioObjectID>> ids_;  // driver id, published id
};

}  // namespace platform::coreaudio

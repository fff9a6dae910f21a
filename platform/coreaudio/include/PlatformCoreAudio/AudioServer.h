#pragma once
// The audio server: it loads the HAL plug-in bundles of the simulated
// computer's HAL plug-in folder through CFPlugIn, initialises each with a
// host interface, walks its objects (always has-property, then size, then
// data) and publishes each device it finds in the registry it is given, as
// a provider that answers from the plug-in's driver interface. Streams and
// controls stay inside their device: clients see device-level properties
// only ('sfmt' of a device scope is the first stream's of that scope), and
// the plug-in's stream and control ids never reach them.
//
// Plug-in reports and configuration-change requests are carried out on the
// server's own serial queue; drain() waits for it. IO cycles run on a
// real-time thread per running device, one per buffer period of the
// platform clock, or one at a time through runIOCycle().

#include <CoreAudio/AudioServerPlugIn.h>
#include <PlatformCoreAudio/AudioObjectRegistry.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform::coreaudio {

class HALPlugIn;

class AudioServer {
 public:
  // The frames of one IO cycle.
  static constexpr UInt32 kIOBufferFrames = 512;

  explicit AudioServer(AudioObjectRegistry& registry);
  ~AudioServer();
  AudioServer(const AudioServer&) = delete;
  AudioServer& operator=(const AudioServer&) = delete;

  // Loads every bundle of the folder ("/Library/Audio/Plug-Ins/HAL" of the
  // simulated root unless told otherwise) that offers the plug-in type and
  // is not loaded yet; returns how many were initialised.
  int loadPlugIns(const std::string& folder = "/Library/Audio/Plug-Ins/HAL");
  // Waits until every report and change request so far has been carried out.
  void drain();
  // Runs one IO cycle of a published device that runs; false otherwise.
  bool runIOCycle(AudioObjectID device);
  // Stops the cycle thread of a running device, so that only runIOCycle
  // drives it (deterministic tests).
  void useManualCycles(bool manual);
  // For tests: the IO thread of a published device, made at its first
  // start, to wait for it to park on the virtual clock.
  std::thread::id ioThread(AudioObjectID device) const;

 private:
  AudioObjectRegistry& registry_;
  std::vector<std::unique_ptr<HALPlugIn>> plugIns_;
  std::vector<std::string> loaded_;  // the bundles' paths
  bool manualCycles_ = false;
};

}  // namespace platform::coreaudio

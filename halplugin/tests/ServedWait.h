#pragma once
// Waits on the virtual clock for what the staged plug-in does on its own
// queues: the devices the audio server publishes, and the plug-in letting
// go of unplugged kernel devices.

#include <PlatformClock/RunAdvancing.h>

#include <vector>

#include "KextHarness.h"
#include "ServedPlugIn.h"

namespace halplugin_test {

inline bool waitForPublished(ServedPlugIn& inServed, size_t inCount) {
  return kext_test::advanceUntil(
      [&] {
        platform::clock::runAdvancing([&] { inServed.server->drain(); });
        inServed.registry.drainNotifications();
        return inServed.registry.devices().size() == inCount;
      },
      2'000'000'000);
}

// Within a second of an unplug the server publishes no device.
inline bool waitForUnpublished(ServedPlugIn& inServed) {
  return kext_test::advanceUntil(
      [&] {
        platform::clock::runAdvancing([&] { inServed.server->drain(); });
        return inServed.registry.devices().empty();
      },
      1'000'000'000);
}

// The plug-in lives on in the process after its server and removes a
// kernel device's objects on its own queues, the last of them deferred:
// these kernel devices may be unplugged, and the test ends once every one
// is held by nobody else, so no late release meets the next test.
class KernelDevicesHeld {
 public:
  explicit KernelDevicesHeld(const std::vector<VelmorUSBAudioDevice3*>& inDevices) {
    for (VelmorUSBAudioDevice3* device : inDevices) {
      if (!device) continue;
      device->retain();
      mDevices.push_back(device);
    }
  }
  ~KernelDevicesHeld() {
    for (VelmorUSBAudioDevice3* device : mDevices) {
      EXPECT_TRUE(
          kext_test::advanceUntil([&] { return device->getRetainCount() == 1; }, 2'000'000'000));
      device->release();
    }
  }

 private:
  std::vector<VelmorUSBAudioDevice3*> mDevices;
};

}  // namespace halplugin_test

#pragma once
// A split kernel device's sub-devices as the audio server publishes them
// from the staged plug-in. The plug-in lives on in the process after the
// server; a test ends once it has let go of the kernel device.

#include <PlatformClock/RunAdvancing.h>

#include <memory>
#include <string>
#include <vector>

#include "ServedPlugIn.h"
#include "ServedWait.h"
#include "SubDeviceFixture.h"

namespace halplugin_test {

class ServedSubDeviceFixture : public SubDeviceFixture {
 protected:
  // The server over the staged plug-in, its cycles run by the test.
  void startServer() {
    served = std::make_unique<ServedPlugIn>(std::vector<std::string>{VQUSBAUDIO_BUNDLE});
    served->server->useManualCycles(true);
    ASSERT_EQ(platform::clock::runAdvancing([&] { return served->server->loadPlugIns(); }), 1);
  }

  void TearDown() override {
    served.reset();
    KernelDevicesHeld held(driver ? std::vector{driver} : std::vector<VelmorUSBAudioDevice3*>{});
    SubDeviceFixture::TearDown();
  }

  std::unique_ptr<ServedPlugIn> served;
};

}  // namespace halplugin_test

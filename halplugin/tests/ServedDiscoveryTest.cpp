// Discovery as the audio server's clients see it: the staged plug-in loaded
// by the server over the real kernel driver, split devices plugged and
// unplugged while a client listens to the system's device list, and the
// server started again over a device of four sub-devices.
#include <CoreAudio/AudioHardware.h>
#include <PlatformClock/RunAdvancing.h>

#include <atomic>
#include <memory>

#include "KextHarness.h"
#include "ServedPlugIn.h"
#include "ServedWait.h"
#include "SimulatedAudioClass2.h"
#include "VQUSBAudioModelGroups.h"

namespace {

using halplugin_test::makeAudioClass2;
namespace clk = platform::clock;

struct Listener {
  std::atomic<int> calls{0};
  static OSStatus proc(AudioObjectID, UInt32, const AudioObjectPropertyAddress*, void* data) {
    ++static_cast<Listener*>(data)->calls;
    return 0;
  }
};

const AudioObjectPropertyAddress kDevices{kAudioHardwarePropertyDevices,
                                          kAudioObjectPropertyScopeGlobal, 0};

class ServedDiscoveryTest : public kext_test::DriverTest {
 protected:
  void SetUp() override {
    kext_test::DriverTest::SetUp();
    kext_test::useIsochronousStreams();
  }
  void TearDown() override {
    served.reset();
    halplugin_test::KernelDevicesHeld held(drivers());
    kext_test::DriverTest::TearDown();
  }
  std::vector<VelmorUSBAudioDevice3*> drivers() const {
    std::vector<VelmorUSBAudioDevice3*> found;
    for (IOUSBHostDevice* device : plugged) {
      if (VelmorUSBAudioDevice3* driver = driverOf(device)) found.push_back(driver);
    }
    return found;
  }

  IOUSBHostDevice* plugSplit(UInt16 productID, UInt32 location) {
    addPersonality(productID, 0x2000, {48000, 44100}, {24});
    return plug(makeAudioClass2(productID, location));
  }
  void startServer() {
    served = std::make_unique<ServedPlugIn>(std::vector<std::string>{VQUSBAUDIO_BUNDLE});
    served->server->useManualCycles(true);
    ASSERT_EQ(clk::runAdvancing([&] { return served->server->loadPlugIns(); }), 1);
  }
  bool waitForPublished(size_t count) { return halplugin_test::waitForPublished(*served, count); }

  std::unique_ptr<ServedPlugIn> served;
};

TEST_F(ServedDiscoveryTest, ClientsHearTheDeviceListChangeOncePerDeviceSet) {
  IOUSBHostDevice* four = plugSplit(vqusbaudio::kStreamVoiceAuxModelIDs[0], 0x14100000);
  ASSERT_NE(four, nullptr);
  startServer();
  ASSERT_TRUE(waitForPublished(4));
  Listener listener;
  ASSERT_EQ(AudioObjectAddPropertyListener(kAudioObjectSystemObject, &kDevices, Listener::proc,
                                           &listener),
            0);
  ASSERT_NE(plugSplit(velmor_ids::kQK20ProductId, 0x14200000), nullptr);
  ASSERT_TRUE(waitForPublished(6));
  EXPECT_EQ(listener.calls, 1);
  unplug(four);
  std::erase(plugged, four);
  ASSERT_TRUE(waitForPublished(2));
  EXPECT_EQ(listener.calls, 2);
  EXPECT_EQ(AudioObjectRemovePropertyListener(kAudioObjectSystemObject, &kDevices, Listener::proc,
                                              &listener),
            0);
}

// Four sub-devices hold four connections and notification ports on one
// kernel device; each start of the server finds all four again.
TEST_F(ServedDiscoveryTest, FourSubDevicesArePublishedAfterEveryServerStart) {
  ASSERT_NE(plugSplit(vqusbaudio::kStreamVoiceAuxModelIDs[0], 0x14100000), nullptr);
  for (int start = 0; start < 3; ++start) {
    startServer();
    EXPECT_TRUE(waitForPublished(4)) << start;
    served.reset();
  }
}

// Every cycle a client listens to each published sub-device; the devices go
// with their unplug, and their listeners with them.
TEST_F(ServedDiscoveryTest, AHundredPlugCyclesLeaveNoDeviceAndNoListenerBehind) {
  addPersonality(velmor_ids::kQK20ProductId, 0x2000, {48000, 44100}, {24});
  startServer();
  const size_t listenersBefore = served->registry.listenerCount();
  Listener listener;
  const AudioObjectPropertyAddress running{kAudioDevicePropertyDeviceIsRunningSomewhere,
                                           kAudioObjectPropertyScopeGlobal, 0};
  for (int cycle = 0; cycle < 100; ++cycle) {
    IOUSBHostDevice* device = plug(makeAudioClass2(velmor_ids::kQK20ProductId, 0x14100000));
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(waitForPublished(2)) << cycle;
    for (AudioObjectID id : served->registry.devices()) {
      ASSERT_EQ(AudioObjectAddPropertyListener(id, &running, Listener::proc, &listener), 0);
    }
    EXPECT_EQ(served->registry.listenerCount(), listenersBefore + 2);
    unplug(device);
    std::erase(plugged, device);
    ASSERT_TRUE(waitForPublished(0)) << cycle;
    EXPECT_EQ(served->registry.listenerCount(), listenersBefore) << cycle;
  }
}

}  // namespace

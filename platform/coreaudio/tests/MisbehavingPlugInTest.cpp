// The audio server over a plug-in that misbehaves or is slow: entries that
// throw, sizes no property can have, answers that claim more than the buffer
// held, a refused start, reports made from inside the server's own reads, a
// start that waits on the clock. None of it may crash or hang the server,
// lose its published devices or pass as success.
#include <CoreAudio/AudioHardware.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformClock/RunAdvancing.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CountingIOProc.h"
#include "ServedPlugIn.h"
#include "TestPlugInHook.h"

namespace {

// The test plug-in's ways of misbehaving.
enum Misbehaviour : int {
  kBehaves = 0,
  kThrows = 1,
  kHugeSizes = 2,
  kOverReports = 3,
  kRefusesStart = 4,
  kReportsInReads = 5,
  kReportsInStop = 6,
  kBlocksNameReads = 7,
  kReenumerates = 8,
  kHoldsStarts = 9,
};

void misbehave(int misbehaviour) {
  testPlugInHook<void (*)(int)>("TestHALPlugIn_Misbehave")(misbehaviour);
}

void reportDevices() {
  testPlugInHook<void (*)()>("TestHALPlugIn_ReportDevices")();
}

constexpr AudioObjectPropertyAddress kName{
    kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};

class MisbehavingPlugInTest : public testing::Test {
 protected:
  void SetUp() override {
    served = std::make_unique<ServedPlugIn>(std::vector<std::string>{TEST_HAL_PLUGIN});
  }
  void TearDown() override {
    misbehave(kBehaves);
    if (!served) return;
    served->registry.drainNotifications();
    served.reset();
  }

  bool published(AudioObjectID device) const {
    const std::vector<AudioObjectID> devices = served->registry.devices();
    return std::find(devices.begin(), devices.end(), device) != devices.end();
  }

  std::unique_ptr<ServedPlugIn> served;
};

TEST_F(MisbehavingPlugInTest, WhileLoading) {
  struct Case {
    const char* name;
    int misbehaviour;
    int loaded;
    bool published;
  };
  const Case cases[] = {
      {"Initialize throws", kThrows, 0, false},
      {"the device list's size is refused", kHugeSizes, 1, false},
      {"a stream list read reports back", kReportsInReads, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    served.reset();
    served = std::make_unique<ServedPlugIn>(std::vector<std::string>{TEST_HAL_PLUGIN});
    misbehave(c.misbehaviour);
    ASSERT_EQ(served->server->loadPlugIns(), c.loaded);
    served->server->drain();
    EXPECT_EQ(served->deviceWithUID("TestHAL:1") != kAudioObjectUnknown, c.published);
    misbehave(kBehaves);
    if (c.loaded == 0) continue;
    // Once it behaves, its next report is followed.
    reportDevices();
    served->server->drain();
    EXPECT_NE(served->deviceWithUID("TestHAL:1"), kAudioObjectUnknown);
  }
}

TEST_F(MisbehavingPlugInTest, ClientCallsAndReports) {
  struct Case {
    const char* name;
    int misbehaviour;
    OSStatus nameRead;
    OSStatus start;
  };
  const Case cases[] = {
      {"throws", kThrows, kAudioHardwareUnspecifiedError, kAudioHardwareUnspecifiedError},
      {"huge sizes", kHugeSizes, kAudioHardwareNoError, kAudioHardwareNoError},
      {"over-reports", kOverReports, kAudioHardwareNoError, kAudioHardwareNoError},
      {"refuses to start", kRefusesStart, kAudioHardwareNoError,
       kAudioHardwareIllegalOperationError},
  };
  ASSERT_EQ(served->server->loadPlugIns(), 1);
  served->server->useManualCycles(true);
  const AudioObjectID device = served->deviceWithUID("TestHAL:1");
  ASSERT_NE(device, kAudioObjectUnknown);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    misbehave(c.misbehaviour);
    CFStringRef name = nullptr;
    UInt32 size = sizeof name;
    EXPECT_EQ(AudioObjectGetPropertyData(device, &kName, 0, nullptr, &size, &name), c.nameRead);
    if (c.nameRead == kAudioHardwareNoError) {
      EXPECT_EQ(size, sizeof name) << "no more than the caller's buffer";
      if (name) CFRelease(name);
    }
    EXPECT_EQ(AudioDeviceStart(device, nullptr), c.start);
    EXPECT_EQ(served->server->runIOCycle(device), c.start == kAudioHardwareNoError);
    EXPECT_EQ(AudioDeviceStop(device, nullptr), kAudioHardwareNoError);
    // A device list the server cannot read, or reads whole, keeps the device.
    reportDevices();
    served->server->drain();
    EXPECT_TRUE(published(device));
    misbehave(kBehaves);
    EXPECT_EQ(testPlugInHook<int (*)()>("TestHALPlugIn_Starts")(), 0);
  }
}

TEST_F(MisbehavingPlugInTest, ACycleThatThrows_StillCallsTheIOProcs) {
  ASSERT_EQ(served->server->loadPlugIns(), 1);
  served->server->useManualCycles(true);
  const AudioObjectID device = served->deviceWithUID("TestHAL:1");
  ASSERT_NE(device, kAudioObjectUnknown);
  std::atomic<int> calls{0};
  AudioDeviceIOProcID id = nullptr;
  ASSERT_EQ(AudioDeviceCreateIOProcID(device, countingIOProc, &calls, &id), 0);
  ASSERT_EQ(AudioDeviceStart(device, id), 0);
  misbehave(kThrows);
  EXPECT_TRUE(served->server->runIOCycle(device));
  EXPECT_EQ(calls, 1);
  misbehave(kBehaves);
  EXPECT_EQ(AudioDeviceStop(device, id), 0);
  EXPECT_EQ(AudioDeviceDestroyIOProcID(device, id), 0);
}

// A client call from an IO proc holds the device while the plug-in drops it:
// the device must not be left to end on its own IO thread, after the
// plug-in let it go.
TEST_F(MisbehavingPlugInTest, ADeviceDroppedWhileItsIOProcReadsIt) {
  platform::clock::useVirtualClock();
  ASSERT_EQ(served->server->loadPlugIns(), 1);
  AudioObjectID device = served->deviceWithUID("TestHAL:1");
  ASSERT_NE(device, kAudioObjectUnknown);
  struct Reader {
    AudioObjectID device;
    std::atomic<bool> read{false};
  } reader{device};
  AudioDeviceIOProc proc = [](AudioObjectID, const AudioTimeStamp*, const AudioBufferList*,
                              const AudioTimeStamp*, AudioBufferList*, const AudioTimeStamp*,
                              void* raw) -> OSStatus {
    auto* self = static_cast<Reader*>(raw);
    if (self->read.exchange(true)) return 0;
    CFStringRef name = nullptr;
    UInt32 size = sizeof name;
    if (AudioObjectGetPropertyData(self->device, &kName, 0, nullptr, &size, &name) == 0 && name)
      CFRelease(name);
    return 0;
  };
  AudioDeviceIOProcID id = nullptr;
  ASSERT_EQ(AudioDeviceCreateIOProcID(device, proc, &reader, &id), 0);
  misbehave(kBlocksNameReads);
  ASSERT_EQ(AudioDeviceStart(device, id), 0);
  ASSERT_TRUE(platform::clock::waitForThread(served->server->ioThread(device)));
  platform::clock::runAdvancing([] { platform::clock::sleepFor(20'000'000); });
  testPlugInHook<void (*)()>("TestHALPlugIn_AwaitBlockedRead")();
  const auto listFirstDevice = testPlugInHook<void (*)(bool)>("TestHALPlugIn_ListFirstDevice");
  listFirstDevice(false);
  // The server stops the leaving device's IO while the proc is still in its
  // call, and lets the device go only once its IO thread is done.
  testPlugInHook<void (*)(int)>("TestHALPlugIn_AwaitStarts")(0);
  EXPECT_FALSE(published(device));
  misbehave(kBehaves);
  served->server->drain();
  EXPECT_FALSE(published(device));
  listFirstDevice(true);
  served->server->drain();
  EXPECT_NE(served->deviceWithUID("TestHAL:1"), kAudioObjectUnknown);
  served.reset();
  platform::clock::useRealClock();
}

// A plug-in whose start waits: the device is not locked meanwhile, so a
// client reads it, and a stop that comes during the start follows it once
// it is done, leaving no start behind.
TEST_F(MisbehavingPlugInTest, AStopDuringAStartThatWaitsFollowsIt) {
  platform::clock::useVirtualClock();
  ASSERT_EQ(served->server->loadPlugIns(), 1);
  const AudioObjectID device = served->deviceWithUID("TestHAL:1");
  ASSERT_NE(device, kAudioObjectUnknown);
  const AudioObjectPropertyAddress gone{kAudioDevicePropertyDeviceIsRunningSomewhere,
                                        kAudioObjectPropertyScopeGlobal,
                                        kAudioObjectPropertyElementMain};
  auto running = [&] {
    UInt32 value = 2;
    UInt32 size = sizeof value;
    AudioObjectGetPropertyData(device, &gone, 0, nullptr, &size, &value);
    return value;
  };
  misbehave(kHoldsStarts);
  std::atomic<OSStatus> started{-1};
  std::atomic<OSStatus> stopped{-1};
  std::thread starter =
      platform::clock::startThread([&] { started = AudioDeviceStart(device, nullptr); });
  testPlugInHook<void (*)()>("TestHALPlugIn_AwaitHeldStart")();
  EXPECT_EQ(running(), 0u);
  std::thread stopper =
      platform::clock::startThread([&] { stopped = AudioDeviceStop(device, nullptr); });
  ASSERT_TRUE(platform::clock::waitForThread(stopper.get_id()));
  misbehave(kBehaves);
  starter.join();
  stopper.join();
  EXPECT_EQ(started, 0);
  EXPECT_EQ(stopped, 0);
  testPlugInHook<void (*)(int)>("TestHALPlugIn_AwaitStarts")(0);
  EXPECT_EQ(running(), 0u);
  EXPECT_FALSE(served->server->runIOCycle(device));
  served.reset();
  platform::clock::useRealClock();
}

// A plug-in whose start re-enumerates its devices, waiting on the clock
// meanwhile: the load takes that virtual time, and the server follows the
// list to its end.
TEST_F(MisbehavingPlugInTest, AStartThatReenumeratesWaitsOnVirtualTime) {
  platform::clock::useVirtualClock();
  misbehave(kReenumerates);
  const std::uint64_t start = platform::clock::nowNanos();
  EXPECT_EQ(platform::clock::runAdvancing([&] { return served->server->loadPlugIns(); }), 1);
  EXPECT_GE(platform::clock::nowNanos() - start, 1'000'000'000u);
  misbehave(kBehaves);
  served->server->drain();
  EXPECT_NE(served->deviceWithUID("TestHAL:1"), kAudioObjectUnknown);
  served.reset();
  platform::clock::useRealClock();
}

TEST(MisbehavingPlugInTeardownTest, AReportWhileTheServerStops_PublishesNothingAgain) {
  platform::coreaudio::AudioObjectRegistry registry;
  ServedPlugIn served({TEST_HAL_PLUGIN}, registry);
  ASSERT_EQ(served.server->loadPlugIns(), 1);
  const AudioObjectID device = served.deviceWithUID("TestHAL:1");
  ASSERT_NE(device, kAudioObjectUnknown);
  ASSERT_EQ(registry.start(device, nullptr), kAudioHardwareNoError);
  misbehave(kReportsInStop);
  served.server.reset();
  misbehave(kBehaves);
  EXPECT_TRUE(registry.devices().empty());
}

}  // namespace

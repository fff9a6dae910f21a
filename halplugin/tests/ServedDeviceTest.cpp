// The device through the audio server, end to end: the staged plug-in loaded
// by the server over the real kernel driver and a simulated QK20, and an
// application's IO proc on the device the server publishes.
#include <CoreAudio/AudioHardware.h>
#include <PlatformClock/RunAdvancing.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "KextHarness.h"
#include "ServedPlugIn.h"
#include "ServedWait.h"
#include "StreamingFixture.h"
#include "USDStatusBlock.h"
#include "sim/IsochronousEndpoints.h"

namespace {

namespace clk = platform::clock;
constexpr UInt64 kMs = 1'000'000;

// What the application's IO proc saw and played.
struct Application {
  std::mutex lock;
  std::vector<UInt8> lastInput;
  UInt32 cycles = 0;
  UInt32 nextWord = 0xC3000000u;
  std::vector<UInt8> played;

  // What it plays from now on carries this tag in each word's top byte.
  void playTagged(UInt8 tag) {
    std::lock_guard hold(lock);
    nextWord = UInt32{tag} << 24;
  }

  static OSStatus proc(AudioObjectID, const AudioTimeStamp*, const AudioBufferList* input,
                       const AudioTimeStamp*, AudioBufferList* output, const AudioTimeStamp*,
                       void* data) {
    auto* self = static_cast<Application*>(data);
    std::lock_guard hold(self->lock);
    ++self->cycles;
    const auto* in = static_cast<const UInt8*>(input->mBuffers[0].mData);
    self->lastInput.assign(in, in + input->mBuffers[0].mDataByteSize);
    auto* out = static_cast<UInt8*>(output->mBuffers[0].mData);
    for (UInt32 i = 0; i + 4 <= output->mBuffers[0].mDataByteSize; i += 4) {
      const UInt32 word = self->nextWord++;
      std::memcpy(out + i, &word, 4);
      self->played.insert(self->played.end(), out + i, out + i + 4);
    }
    return 0;
  }
};

class ServedDeviceTest : public kext_test::DriverTest {
 protected:
  void SetUp() override {
    kext_test::DriverTest::SetUp();
    kext_test::useIsochronousStreams();
    addPersonality(velmor_ids::kQK20ProductId, 0, {48000, 44100}, {24});
    simulated = kext_test::makeQK20();
    usb = plug(simulated);
    ASSERT_NE(usb, nullptr);
    served = std::make_unique<ServedPlugIn>(std::vector<std::string>{VQUSBAUDIO_BUNDLE});
    served->server->useManualCycles(true);
    ASSERT_EQ(clk::runAdvancing([&] { return served->server->loadPlugIns(); }), 1);
    ASSERT_EQ(served->registry.devices().size(), 1u);
    device = served->registry.devices().front();
  }
  void TearDown() override {
    served.reset();
    std::vector<VelmorUSBAudioDevice3*> drivers;
    for (IOUSBHostDevice* pluggedDevice : plugged) drivers.push_back(driverOf(pluggedDevice));
    halplugin_test::KernelDevicesHeld held(drivers);
    kext_test::DriverTest::TearDown();
  }

  std::shared_ptr<sim::SimulatedUsbDevice> simulated;
  IOUSBHostDevice* usb = nullptr;
  std::unique_ptr<ServedPlugIn> served;
  AudioObjectID device = kAudioObjectUnknown;

  // The server's cycles, one each 10 ms, for this long.
  void runCycles(UInt64 ms) {
    for (UInt64 at = 0; at < ms; at += 10) {
      clk::runAdvancing([&] { return served->server->runIOCycle(device); });
      clk::advance(10 * kMs);
    }
  }
};

// How many words at the device's OUT endpoint carry each top-byte tag.
std::vector<size_t> tagsSent(const sim::Bytes& sent) {
  std::vector<size_t> tags(256, 0);
  for (size_t at = 0; at + 4 <= sent.size(); at += 4) ++tags[sent[at + 3]];
  return tags;
}

TEST_F(ServedDeviceTest, TheDevicesToneReachesTheApplicationAndItsOutputTheDevice) {
  Application application;
  AudioDeviceIOProcID procID = nullptr;
  ASSERT_EQ(AudioDeviceCreateIOProcID(device, Application::proc, &application, &procID), 0);
  ASSERT_EQ(clk::runAdvancing([&] { return AudioDeviceStart(device, procID); }), 0);
  clk::advance(100 * kMs);
  for (int cycle = 0; cycle < 40; ++cycle) {
    ASSERT_TRUE(clk::runAdvancing([&] { return served->server->runIOCycle(device); }));
    clk::advance(10 * kMs);
  }
  {
    std::lock_guard hold(application.lock);
    ASSERT_FALSE(application.lastInput.empty());
    // 8 channels of 4 bytes: every frame continues the one before it.
    const kext_test::PatternReader frames(application.lastInput.data(),
                                          UInt32(application.lastInput.size() / 32), 8, 4);
    EXPECT_TRUE(frames.continues(1, 0));
  }
  clk::advance(1000 * kMs);
  const sim::Bytes sent = simulated->isochronous().captured(kext_test::kAudioOut);
  std::lock_guard hold(application.lock);
  // Cycles run by hand every 10 ms, less than a buffer apart, each at the
  // device's present time: a cycle's output overlaps the next one's, and
  // at least one arrives whole and byte-exact. (The server's own IO thread
  // keeps every frame: the continuity tests.)
  constexpr size_t kCycleBytes = 512 * 32;
  size_t arrived = 0;
  for (size_t k = 0; k + kCycleBytes <= application.played.size(); k += kCycleBytes) {
    const auto cycle = application.played.begin() + k;
    const auto at = std::search(sent.begin(), sent.end(), cycle, cycle + 16);
    if (sent.end() - at >= std::ptrdiff_t(kCycleBytes) &&
        std::equal(cycle, cycle + kCycleBytes, at)) {
      ++arrived;
    }
  }
  EXPECT_GE(arrived, 1u);
  EXPECT_EQ(clk::runAdvancing([&] { return AudioDeviceStop(device, procID); }), 0);
  EXPECT_EQ(AudioDeviceDestroyIOProcID(device, procID), 0);
}

// Counts the notifications of one selector.
struct Listener {
  std::atomic<int> calls{0};
  static OSStatus proc(AudioObjectID, UInt32, const AudioObjectPropertyAddress*, void* data) {
    ++static_cast<Listener*>(data)->calls;
    return 0;
  }
};

TEST_F(ServedDeviceTest, ARateChangeReachesTheKernelAndComesBackAsADeviceChange) {
  Listener changed;
  const AudioObjectPropertyAddress diff{kAudioDevicePropertyDeviceHasChanged,
                                        kAudioObjectPropertyScopeGlobal, 0};
  ASSERT_EQ(AudioObjectAddPropertyListener(device, &diff, Listener::proc, &changed), 0);
  const AudioObjectPropertyAddress rate{kAudioDevicePropertyNominalSampleRate,
                                        kAudioObjectPropertyScopeGlobal, 0};
  const Float64 requested = 44100;
  // The set waits for the change, which moves on with the clock.
  ASSERT_EQ(clk::runAdvancing([&] {
              return AudioObjectSetPropertyData(device, &rate, 0, nullptr, sizeof requested,
                                                &requested);
            }),
            0);
  // The request, the kernel's restart and message, the kernel format change.
  EXPECT_TRUE(kext_test::advanceUntil(
      [&] {
        clk::runAdvancing([&] { served->server->drain(); });
        Float64 now = 0;
        UInt32 size = sizeof now;
        AudioObjectGetPropertyData(device, &rate, 0, nullptr, &size, &now);
        return now == 44100 && changed.calls >= 2;
      },
      2000 * kMs));
  EXPECT_EQ(AudioObjectRemovePropertyListener(device, &diff, Listener::proc, &changed), 0);
}

// As the bulk plug-in and the control panel set it: the stream format on
// the device's scope only asks for a change, which the server then makes.
TEST_F(ServedDeviceTest, AFormatSetOnTheDeviceScopeIsMadeAsAConfigurationChange) {
  Listener changed;
  const AudioObjectPropertyAddress diff{kAudioDevicePropertyDeviceHasChanged,
                                        kAudioObjectPropertyScopeGlobal, 0};
  ASSERT_EQ(AudioObjectAddPropertyListener(device, &diff, Listener::proc, &changed), 0);
  const AudioObjectPropertyAddress format{kAudioStreamPropertyVirtualFormat,
                                          kAudioObjectPropertyScopeOutput, 0};
  AudioStreamBasicDescription current{};
  UInt32 size = sizeof current;
  ASSERT_EQ(AudioObjectGetPropertyData(device, &format, 0, nullptr, &size, &current), 0);
  // The non-mixable integer form at the rate it runs: one mixability change.
  AudioStreamBasicDescription integer = current;
  integer.mFormatFlags =
      kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonMixable;
  ASSERT_EQ(AudioObjectSetPropertyData(device, &format, 0, nullptr, sizeof integer, &integer), 0);
  EXPECT_TRUE(kext_test::advanceUntil(
      [&] {
        clk::runAdvancing([&] { served->server->drain(); });
        return changed.calls >= 1;
      },
      1000 * kMs));
  // Made by the server, not by the set: the rate stays.
  const AudioObjectPropertyAddress rate{kAudioDevicePropertyNominalSampleRate,
                                        kAudioObjectPropertyScopeGlobal, 0};
  Float64 now = 0;
  UInt32 bytes = sizeof now;
  ASSERT_EQ(AudioObjectGetPropertyData(device, &rate, 0, nullptr, &bytes, &now), 0);
  EXPECT_EQ(now, 48000.0);
  EXPECT_EQ(AudioObjectRemovePropertyListener(device, &diff, Listener::proc, &changed), 0);
}

// The kernel restarts its streams after an error and tells the plug-in,
// whose change of the kind that follows ends the mute 2000 ms after it is
// made: nothing played between the error and then reaches the device.
TEST_F(ServedDeviceTest, AStreamingErrorMutesTheOutputUntilTheChangeThatFollows) {
  constexpr UInt8 kBefore = 0xC1;
  constexpr UInt8 kMuted = 0xC2;
  constexpr UInt8 kAfter = 0xC3;
  Listener changed;
  const AudioObjectPropertyAddress diff{kAudioDevicePropertyDeviceHasChanged,
                                        kAudioObjectPropertyScopeGlobal, 0};
  ASSERT_EQ(AudioObjectAddPropertyListener(device, &diff, Listener::proc, &changed), 0);
  Application application;
  application.playTagged(kBefore);
  AudioDeviceIOProcID procID = nullptr;
  ASSERT_EQ(AudioDeviceCreateIOProcID(device, Application::proc, &application, &procID), 0);
  ASSERT_EQ(clk::runAdvancing([&] { return AudioDeviceStart(device, procID); }), 0);
  clk::advance(100 * kMs);
  runCycles(1000);
  VelmorUSBAudioDevice3* driver = driverOf(usb);
  const USDStatusBlock* status =
      clk::runAdvancing([&] { return kext_test::statusBlockOf(driver); });
  simulated->isochronous().scriptListStatuses(kext_test::kAudioIn, {kIOReturnNotResponding});
  ASSERT_TRUE(kext_test::advanceUntil([&] { return status->streamingError == 1; }, 100 * kMs));
  application.playTagged(kMuted);
  const UInt64 errorSeen = clk::nowNanos();
  while (changed.calls == 0 && clk::nowNanos() - errorSeen < 5000 * kMs) {
    runCycles(10);
    clk::runAdvancing([&] { served->server->drain(); });
  }
  ASSERT_GE(changed.calls.load(), 1);
  runCycles(1500);
  application.playTagged(kAfter);
  runCycles(1500);
  EXPECT_EQ(clk::runAdvancing([&] { return AudioDeviceStop(device, procID); }), 0);
  const std::vector<size_t> tags =
      tagsSent(simulated->isochronous().captured(kext_test::kAudioOut));
  EXPECT_GT(tags[kBefore], 0u);
  EXPECT_EQ(tags[kMuted], 0u);
  EXPECT_GT(tags[kAfter], 0u);
  EXPECT_EQ(AudioDeviceDestroyIOProcID(device, procID), 0);
  EXPECT_EQ(AudioObjectRemovePropertyListener(device, &diff, Listener::proc, &changed), 0);
}

// Unplugged while an application plays: the plug-in removes the device,
// the server unpublishes it and ends its IO, and the application's calls on
// it answer that it is gone.
TEST_F(ServedDeviceTest, AnUnplugWhileTheApplicationPlaysEndsItsIOCleanly) {
  Application application;
  AudioDeviceIOProcID procID = nullptr;
  ASSERT_EQ(AudioDeviceCreateIOProcID(device, Application::proc, &application, &procID), 0);
  ASSERT_EQ(clk::runAdvancing([&] { return AudioDeviceStart(device, procID); }), 0);
  clk::advance(100 * kMs);
  runCycles(200);
  auto cyclesSoFar = [&] {
    std::lock_guard hold(application.lock);
    return application.cycles;
  };
  EXPECT_GT(cyclesSoFar(), 0u);
  unplug(usb);
  plugged.clear();
  usb = nullptr;
  EXPECT_TRUE(halplugin_test::waitForUnpublished(*served));
  const UInt32 stopped = cyclesSoFar();
  runCycles(100);
  EXPECT_EQ(cyclesSoFar(), stopped);
  EXPECT_EQ(clk::runAdvancing([&] { return AudioDeviceStop(device, procID); }),
            kAudioHardwareBadObjectError);
  EXPECT_EQ(AudioDeviceDestroyIOProcID(device, procID), kAudioHardwareBadObjectError);
}

TEST_F(ServedDeviceTest, RunningSomewhereChangesOnTheFirstStartAndTheLastStop) {
  Listener running;
  const AudioObjectPropertyAddress gone{kAudioDevicePropertyDeviceIsRunningSomewhere,
                                        kAudioObjectPropertyScopeGlobal, 0};
  ASSERT_EQ(AudioObjectAddPropertyListener(device, &gone, Listener::proc, &running), 0);
  Application first;
  Application second;
  AudioDeviceIOProcID one = nullptr;
  AudioDeviceIOProcID two = nullptr;
  ASSERT_EQ(AudioDeviceCreateIOProcID(device, Application::proc, &first, &one), 0);
  ASSERT_EQ(AudioDeviceCreateIOProcID(device, Application::proc, &second, &two), 0);
  auto calls = [&] {
    kext_test::advanceUntil([] { return false; }, 20 * kMs);
    return running.calls.load();
  };
  ASSERT_EQ(clk::runAdvancing([&] { return AudioDeviceStart(device, one); }), 0);
  EXPECT_EQ(calls(), 1);
  ASSERT_EQ(clk::runAdvancing([&] { return AudioDeviceStart(device, two); }), 0);
  ASSERT_EQ(clk::runAdvancing([&] { return AudioDeviceStop(device, one); }), 0);
  EXPECT_EQ(calls(), 1);
  ASSERT_EQ(clk::runAdvancing([&] { return AudioDeviceStop(device, two); }), 0);
  EXPECT_EQ(calls(), 2);
  EXPECT_EQ(AudioObjectRemovePropertyListener(device, &gone, Listener::proc, &running), 0);
  AudioDeviceDestroyIOProcID(device, one);
  AudioDeviceDestroyIOProcID(device, two);
}

}  // namespace

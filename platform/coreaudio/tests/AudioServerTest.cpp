// The audio server over a small HAL plug-in installed in the simulated HAL
// folder: loading through CFPlugIn, publishing its devices to clients,
// properties the server makes, reports, configuration changes and IO.
#include <CoreAudio/AudioHardware.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformClock/RunAdvancing.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "CountingIOProc.h"
#include "ServedPlugIn.h"
#include "TestPlugInHook.h"

namespace {

using platform::coreaudio::AudioObjectRegistry;

constexpr AudioObjectPropertySelector kNominalSampleRate = 0x6E737274;  // 'nsrt'

AudioObjectPropertyAddress At(AudioObjectPropertySelector selector,
                              AudioObjectPropertyScope scope = kAudioObjectPropertyScopeGlobal) {
  return {selector, scope, kAudioObjectPropertyElementMain};
}

// Gives "-" when the read fails, so a comparison fails with a readable value instead of using a
// null name. The name arrives with a reference for the caller, released once its text is copied.
std::string Name(AudioObjectID device) {
  const AudioObjectPropertyAddress address = At(kAudioObjectPropertyName);
  CFStringRef name = nullptr;
  UInt32 size = sizeof name;
  if (AudioObjectGetPropertyData(device, &address, 0, nullptr, &size, &name) != 0) return "-";
  char buffer[128] = {};
  CFStringGetCString(name, buffer, sizeof buffer, kCFStringEncodingUTF8);
  CFRelease(name);
  return buffer;
}

// Records the reports a listener hears.
struct Heard {
  // Taken by both listener and count, so a report may arrive on another thread while a test is
  // counting.
  std::mutex lock;
  std::vector<std::pair<AudioObjectID, AudioObjectPropertySelector>> reports;
  // Static so that it fits the C callback type; raw carries the Heard given at registration, which
  // must stay alive until the listener is removed.
  static OSStatus listener(AudioObjectID object, UInt32 count,
                           const AudioObjectPropertyAddress* addresses, void* raw) {
    auto* self = static_cast<Heard*>(raw);
    std::lock_guard guard(self->lock);
    // One call can carry several addresses, and each becomes its own entry: two changed properties
    // in one call count as two reports.
    for (UInt32 i = 0; i < count; ++i) self->reports.emplace_back(object, addresses[i].mSelector);
    return 0;
  }
  size_t count(AudioObjectID object, AudioObjectPropertySelector selector) {
    std::lock_guard guard(lock);
    return size_t(std::count(reports.begin(), reports.end(), std::make_pair(object, selector)));
  }
};

// Gives each test a server of its own with the test plug-in loaded and one of its devices looked
// up. Tests that measure time tear the server down themselves, so TearDown accepts that it is
// already gone.
class AudioServerTest : public testing::Test {
 protected:
  void SetUp() override {
    served = std::make_unique<ServedPlugIn>(std::vector<std::string>{TEST_HAL_PLUGIN});
    // The result counts bundles loaded by this call, here the single test plug-in.
    ASSERT_EQ(served->server->loadPlugIns(), 1);
    // The published id is handed out at run time and differs from the plug-in's own, so the device
    // is found by its UID.
    device = served->deviceWithUID("TestHAL:1");
    ASSERT_NE(device, kAudioObjectUnknown);
  }
  void TearDown() override {
    if (!served) return;
    // Delivers reports still queued while the server and its devices exist.
    served->registry.drainNotifications();
    served.reset();
  }

  std::unique_ptr<ServedPlugIn> served;
  AudioObjectID device = kAudioObjectUnknown;
};

TEST_F(AudioServerTest, ClientSeesThePlugInsDeviceThroughTheHALCalls) {
  EXPECT_EQ(Name(device), "Quenhardt TK9X");
  const AudioObjectPropertyAddress devices = At(kAudioHardwarePropertyDevices);
  UInt32 size = 0;
  ASSERT_EQ(AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &devices, 0, nullptr, &size),
            0);
  std::vector<AudioObjectID> ids(size / sizeof(AudioObjectID));
  ASSERT_EQ(
      AudioObjectGetPropertyData(kAudioObjectSystemObject, &devices, 0, nullptr, &size, ids.data()),
      0);
  // Looks for membership only, as the list may also hold devices from elsewhere.
  EXPECT_NE(std::find(ids.begin(), ids.end(), device), ids.end());
  // The plug-in's own ids stay inside the server.
  for (AudioObjectPropertySelector hidden :
       {UInt32(kAudioDevicePropertyStreams), UInt32(kAudioObjectPropertyControlList),
        UInt32(kAudioObjectPropertyOwnedObjects)}) {
    // Answers to these would carry ids from the plug-in's own numbering, which a client could
    // mistake for published objects.
    const AudioObjectPropertyAddress address = At(hidden, kAudioObjectPropertyScopeInput);
    EXPECT_FALSE(AudioObjectHasProperty(device, &address)) << hidden;
  }
}

TEST_F(AudioServerTest, RelatedDevices_AreNamedByTheirPublishedIds) {
  const AudioObjectPropertyAddress related = At(kAudioDevicePropertyRelatedDevices);
  AudioObjectID ids[8] = {};
  UInt32 size = sizeof ids;
  ASSERT_EQ(AudioObjectGetPropertyData(device, &related, 0, nullptr, &size, ids), 0);
  // size has come back as the bytes written, so the division gives the ids actually answered, out
  // of room for eight.
  std::vector<AudioObjectID> answered(ids, ids + size / sizeof(AudioObjectID));
  std::vector<AudioObjectID> published = served->registry.devices();
  // Both lists are sorted because only their content matters here, not the order of the answer.
  std::sort(answered.begin(), answered.end());
  std::sort(published.begin(), published.end());
  // The plug-in's id that names no device is left out.
  EXPECT_EQ(answered, published);
}

TEST_F(AudioServerTest, HostMadeProperties) {
  const AudioObjectPropertyAddress hog = At(kAudioDevicePropertyHogMode);
  // Starts at a value other than the expected -1, so a call that reports success without writing
  // anything is noticed. running starts at 7 for the same reason.
  pid_t owner = 0;
  UInt32 size = sizeof owner;
  ASSERT_EQ(AudioObjectGetPropertyData(device, &hog, 0, nullptr, &size, &owner), 0);
  // For hog mode, -1 means that no process has the device to itself.
  EXPECT_EQ(owner, -1);
  const AudioObjectPropertyAddress gone = At(kAudioDevicePropertyDeviceIsRunningSomewhere);
  UInt32 running = 7;
  size = sizeof running;
  ASSERT_EQ(AudioObjectGetPropertyData(device, &gone, 0, nullptr, &size, &running), 0);
  EXPECT_EQ(running, 0u);
  Boolean settable = true;
  ASSERT_EQ(AudioObjectIsPropertySettable(device, &gone, &settable), 0);
  EXPECT_FALSE(settable);
  UInt32 tooSmall = 0;
  // Two bytes cannot hold the 4-byte answer, so the read has to be refused.
  size = 2;
  EXPECT_EQ(AudioObjectGetPropertyData(device, &gone, 0, nullptr, &size, &tooSmall),
            kAudioHardwareBadPropertySizeError);
}

TEST_F(AudioServerTest, DeviceScopeFormat_IsTheFirstStreamsOfThatScope) {
  for (AudioObjectPropertyScope scope :
       {kAudioObjectPropertyScopeInput, kAudioObjectPropertyScopeOutput}) {
    const AudioObjectPropertyAddress address = At(kAudioDevicePropertyStreamFormat, scope);
    AudioStreamBasicDescription format{};
    UInt32 size = sizeof format;
    ASSERT_EQ(AudioObjectGetPropertyData(device, &address, 0, nullptr, &size, &format), 0);
    EXPECT_EQ(format.mFormatID, UInt32(kAudioFormatLinearPCM));
    Boolean settable = false;
    ASSERT_EQ(AudioObjectIsPropertySettable(device, &address, &settable), 0);
    EXPECT_TRUE(settable);
  }
  Heard heard;
  // Wildcards are needed because the report checked below carries the stream's selector, not the
  // device-level one that is set here.
  const AudioObjectPropertyAddress any =
      At(kAudioObjectPropertySelectorWildcard, kAudioObjectPropertyScopeWildcard);
  ASSERT_EQ(AudioObjectAddPropertyListener(device, &any, Heard::listener, &heard), 0);
  const AudioObjectPropertyAddress input =
      At(kAudioDevicePropertyStreamFormat, kAudioObjectPropertyScopeInput);
  AudioStreamBasicDescription format{};
  UInt32 size = sizeof format;
  ASSERT_EQ(AudioObjectGetPropertyData(device, &input, 0, nullptr, &size, &format), 0);
  const UInt32 channels = format.mChannelsPerFrame;
  // Switches between one and two channels, so the set is a real change whatever format the device
  // had before.
  format.mChannelsPerFrame = channels == 2 ? 1 : 2;
  ASSERT_EQ(AudioObjectSetPropertyData(device, &input, 0, nullptr, sizeof format, &format), 0);
  AudioStreamBasicDescription after{};
  size = sizeof after;
  ASSERT_EQ(AudioObjectGetPropertyData(device, &input, 0, nullptr, &size, &after), 0);
  EXPECT_EQ(after.mChannelsPerFrame, format.mChannelsPerFrame);
  // The stream's report reaches the device's listeners under the device's id.
  served->registry.drainNotifications();
  EXPECT_EQ(heard.count(device, kAudioStreamPropertyVirtualFormat), 1u);
  // Three bytes are no whole format, so the set is refused on size.
  EXPECT_EQ(AudioObjectSetPropertyData(device, &input, 0, nullptr, 3, &format),
            kAudioHardwareBadPropertySizeError);
  // heard is a local, so the listener has to go before it does.
  AudioObjectRemovePropertyListener(device, &any, Heard::listener, &heard);
}

TEST_F(AudioServerTest, SettingTheRate_IsCarriedOutAsAChangeAndReportedAsDiff) {
  // The plug-in's count may already be above zero from earlier changes, so the test looks at the
  // difference.
  const int performed = testPlugInHook<int (*)()>("TestHALPlugIn_Performed")();
  Heard heard;
  const AudioObjectPropertyAddress diff = At(kAudioDevicePropertyDeviceHasChanged);
  ASSERT_EQ(AudioObjectAddPropertyListener(device, &diff, Heard::listener, &heard), 0);
  const AudioObjectPropertyAddress rate = At(kNominalSampleRate);
  const Float64 wanted = 44100;
  ASSERT_EQ(AudioObjectSetPropertyData(device, &rate, 0, nullptr, sizeof wanted, &wanted), 0);
  // The order matters: the first drain lets the server carry out the change, which produces the
  // report, and the second delivers it. The other way round, the count below could be read too
  // early.
  served->server->drain();
  served->registry.drainNotifications();
  EXPECT_EQ(testPlugInHook<int (*)()>("TestHALPlugIn_Performed")(), performed + 1);
  EXPECT_EQ(heard.count(device, kAudioDevicePropertyDeviceHasChanged), 1u);
  Float64 now = 0;
  UInt32 size = sizeof now;
  ASSERT_EQ(AudioObjectGetPropertyData(device, &rate, 0, nullptr, &size, &now), 0);
  EXPECT_EQ(now, wanted);
  AudioObjectRemovePropertyListener(device, &diff, Heard::listener, &heard);
}

TEST_F(AudioServerTest, OnlyADeviceOfThePlugInHasItsChangeCarriedOut) {
  struct Case {
    const char* name;
    AudioObjectID object;  // the plug-in's id
    OSStatus status;
  };
  const Case cases[] = {
      {"the device", 2, kAudioHardwareNoError},
      {"its input stream", 3, kAudioHardwareBadObjectError},
      {"its control", 5, kAudioHardwareBadObjectError},
      {"no object", 99, kAudioHardwareBadObjectError},
  };
  // The hook makes the request from the plug-in's side, which is why the cases use the plug-in's
  // ids and not published ones.
  const auto request =
      testPlugInHook<OSStatus (*)(AudioObjectID, UInt64)>("TestHALPlugIn_RequestChange");
  const auto performed = testPlugInHook<int (*)()>("TestHALPlugIn_Performed");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = performed();
    EXPECT_EQ(request(c.object, 48000), c.status);
    // Drained for refused requests as well, so that a change queued despite its error status would
    // show up in the count.
    served->server->drain();
    EXPECT_EQ(performed() - before, c.status == kAudioHardwareNoError ? 1 : 0);
  }
}

TEST_F(AudioServerTest, AChangeStopsRunningIOAndStartsItAgain) {
  // With manual cycles the test runs each cycle itself through runIOCycle, so no clock or timing
  // is involved.
  served->server->useManualCycles(true);
  // A null proc id starts the device without any proc.
  ASSERT_EQ(AudioDeviceStart(device, nullptr), 0);
  EXPECT_EQ(testPlugInHook<int (*)()>("TestHALPlugIn_Starts")(), 1);
  const AudioObjectPropertyAddress rate = At(kNominalSampleRate);
  const Float64 wanted = 96000;
  ASSERT_EQ(AudioObjectSetPropertyData(device, &rate, 0, nullptr, sizeof wanted, &wanted), 0);
  served->server->drain();
  // The hook falls back to 0 after the stop below, so it counts starts not yet stopped. A value of
  // 1 here means the change left the IO started exactly once; a second start without a stop would
  // give 2.
  EXPECT_EQ(testPlugInHook<int (*)()>("TestHALPlugIn_Starts")(), 1);
  EXPECT_TRUE(served->server->runIOCycle(device));
  ASSERT_EQ(AudioDeviceStop(device, nullptr), 0);
  EXPECT_EQ(testPlugInHook<int (*)()>("TestHALPlugIn_Starts")(), 0);
  // After the last stop there is no running IO to cycle, and the call says so.
  EXPECT_FALSE(served->server->runIOCycle(device));
}

TEST_F(AudioServerTest, IOProc_RunsInTheCycleBetweenReadAndWrite) {
  served->server->useManualCycles(true);
  struct Seen {
    std::atomic<int> calls{0};
    std::atomic<Float32> input{0};
  } seen;
  // Without captures the lambda converts to a plain function pointer, so its results have to
  // travel through the client data.
  AudioDeviceIOProc proc = [](AudioObjectID, const AudioTimeStamp*, const AudioBufferList* in,
                              const AudioTimeStamp*, AudioBufferList* out, const AudioTimeStamp*,
                              void* raw) -> OSStatus {
    auto* self = static_cast<Seen*>(raw);
    self->input = static_cast<const Float32*>(in->mBuffers[0].mData)[0];
    static_cast<Float32*>(out->mBuffers[0].mData)[0] = 0.5f;
    ++self->calls;
    return 0;
  };
  AudioDeviceIOProcID id = nullptr;
  ASSERT_EQ(AudioDeviceCreateIOProcID(device, proc, &seen, &id), 0);
  ASSERT_EQ(AudioDeviceStart(device, id), 0);
  const AudioObjectPropertyAddress gone = At(kAudioDevicePropertyDeviceIsRunningSomewhere);
  UInt32 running = 0;
  UInt32 size = sizeof running;
  ASSERT_EQ(AudioObjectGetPropertyData(device, &gone, 0, nullptr, &size, &running), 0);
  // Starting one proc is enough to turn the property on, and the stop below turns it off again.
  EXPECT_EQ(running, 1u);
  ASSERT_TRUE(served->server->runIOCycle(device));
  EXPECT_EQ(seen.calls, 1);
  // 0.25 is the input the plug-in supplies and 0.5 the output the proc writes. The proc seeing the
  // one and the plug-in the other shows that the proc ran after the read and before the write.
  EXPECT_EQ(seen.input, 0.25f);
  EXPECT_EQ(testPlugInHook<Float32 (*)()>("TestHALPlugIn_LastOutput")(), 0.5f);
  ASSERT_EQ(AudioDeviceStop(device, id), 0);
  ASSERT_EQ(AudioObjectGetPropertyData(device, &gone, 0, nullptr, &size, &running), 0);
  EXPECT_EQ(running, 0u);
  EXPECT_EQ(AudioDeviceDestroyIOProcID(device, id), 0);
}

TEST_F(AudioServerTest, IOThread_RunsOneCyclePerBufferOnThePlatformClock) {
  // Switched before the IO starts, so that the thread's deadlines are virtual times from the
  // beginning.
  platform::clock::useVirtualClock();
  std::atomic<int> calls{0};
  AudioDeviceIOProcID id = nullptr;
  ASSERT_EQ(AudioDeviceCreateIOProcID(device, countingIOProc, &calls, &id), 0);
  ASSERT_EQ(AudioDeviceStart(device, id), 0);
  // The device's rate may have been changed by an earlier test: read it.
  const AudioObjectPropertyAddress rate = At(kNominalSampleRate);
  Float64 hz = 0;
  UInt32 size = sizeof hz;
  ASSERT_EQ(AudioObjectGetPropertyData(device, &rate, 0, nullptr, &size, &hz), 0);
  // The length of a 512-frame buffer in nanoseconds, cut to a whole number: 10666666 at 48000 Hz.
  const uint64_t period = uint64_t(512 * 1e9 / hz);
  // Time may only move once the IO thread has come to the clock; otherwise it could pass before
  // the thread has set its first deadline.
  ASSERT_TRUE(platform::clock::waitForThread(served->server->ioThread(device)));
  // Ten and a half periods end midway between the tenth cycle and the eleventh, so rounding of a
  // nanosecond or so cannot change the count.
  platform::clock::runAdvancing([&] { platform::clock::sleepFor(10 * period + period / 2); });
  EXPECT_EQ(calls, 10);
  ASSERT_EQ(AudioDeviceStop(device, id), 0);
  EXPECT_EQ(AudioDeviceDestroyIOProcID(device, id), 0);
  // The server goes before the real clock returns, so its IO thread is not left behind on the
  // virtual one.
  served.reset();
  platform::clock::useRealClock();
}

TEST_F(AudioServerTest, AChangeWhileTheIOThreadRuns_PausesItsCycles) {
  platform::clock::useVirtualClock();
  std::atomic<int> calls{0};
  AudioDeviceIOProcID id = nullptr;
  ASSERT_EQ(AudioDeviceCreateIOProcID(device, countingIOProc, &calls, &id), 0);
  ASSERT_EQ(AudioDeviceStart(device, id), 0);
  ASSERT_TRUE(platform::clock::waitForThread(served->server->ioThread(device)));
  const AudioObjectPropertyAddress rate = At(kNominalSampleRate);
  const Float64 wanted = 48000;
  ASSERT_EQ(AudioObjectSetPropertyData(device, &rate, 0, nullptr, sizeof wanted, &wanted), 0);
  // Nothing in a change waits on time: the clock stands still until the
  // cycles are counted, so they start one period after the change.
  served->server->drain();
  EXPECT_EQ(testPlugInHook<int (*)()>("TestHALPlugIn_Starts")(), 1) << "IO was started again";
  // Asked for again after the change, since restarting the IO may have brought a different thread.
  ASSERT_TRUE(platform::clock::waitForThread(served->server->ioThread(device)));
  const uint64_t period = uint64_t(512 * 1e9 / wanted);
  // Calls made before this point are left out, so the four expected below all belong to the
  // restarted IO.
  const int before = calls;
  // Four and a half periods of 10666666 ns make 47999997 ns, past the fourth cycle at about
  // 42666667 and short of the fifth at about 53333333.
  platform::clock::runAdvancing([&] { platform::clock::sleepFor(4 * period + period / 2); });
  EXPECT_EQ(calls - before, 4);
  ASSERT_EQ(AudioDeviceStop(device, id), 0);
  EXPECT_EQ(AudioDeviceDestroyIOProcID(device, id), 0);
  served.reset();
  platform::clock::useRealClock();
}

TEST_F(AudioServerTest, LoadingAgain_LoadsOnlyBundlesNotLoadedYet) {
  const std::vector<AudioObjectID> before = served->registry.devices();
  EXPECT_EQ(served->server->loadPlugIns(), 0);
  // Lets any publishing the second load might have queued take place, so that an extra device
  // would show in the list.
  served->server->drain();
  EXPECT_EQ(served->registry.devices(), before);
}

TEST_F(AudioServerTest, DeviceListReports_ArePublished) {
  testPlugInHook<void (*)()>("TestHALPlugIn_AddDevice")();
  // The plug-in only reports that its list has changed; the server has to work through that report
  // before the new device can be looked up.
  served->server->drain();
  const AudioObjectID second = served->deviceWithUID("TestHAL:2");
  ASSERT_NE(second, kAudioObjectUnknown);
  EXPECT_NE(second, device);
  EXPECT_EQ(Name(second), "Second");
}

TEST(AudioServerOwnRegistryTest, PublishesIntoTheRegistryItIsGiven) {
  // Declared outside the block so that it outlives the server. Finding it empty afterwards shows
  // that the server withdraws its devices when it goes.
  AudioObjectRegistry registry;
  const std::vector<AudioObjectID> before = AudioObjectRegistry::shared().devices();
  {
    ServedPlugIn served({TEST_HAL_PLUGIN}, registry);
    ASSERT_EQ(served.server->loadPlugIns(), 1);
    EXPECT_NE(served.deviceWithUID("TestHAL:1"), kAudioObjectUnknown);
    // Nothing may reach the shared registry when another one was given.
    EXPECT_EQ(AudioObjectRegistry::shared().devices(), before);
  }
  EXPECT_TRUE(registry.devices().empty());
}

TEST(AudioServerFolderTest, AnEmptyOrMissingFolderLoadsNothing) {
  TemporaryRoot root;
  AudioObjectRegistry registry;
  platform::coreaudio::AudioServer server(registry);
  // The first load runs before the test has created anything below the temporary root.
  EXPECT_EQ(server.loadPlugIns(), 0);
  // Named like a driver but empty, so the second load finds an entry in the folder and still has
  // nothing it can load.
  root.makeFolder("/Library/Audio/Plug-Ins/HAL/NotABundle.driver");
  EXPECT_EQ(server.loadPlugIns(), 0);
  EXPECT_TRUE(registry.devices().empty());
}

}  // namespace

// Device objects: how OpenDev makes them, their ports, their Core Audio
// state, Reset and the parameter events.

#include <PlatformCoreAudio/AudioObjectRegistry.h>

#include <atomic>
#include <cstdlib>

#include "BulkTestRig.h"
#include "DeviceSides.h"
#include "HandMadeMidiDevice.h"
#include "TestObservers.h"
#include "VirtualTime.h"

namespace bulktest {
namespace {

constexpr uint16_t kQK20 = 0x0102;
// The identifier discovery rebuilds for profile(kQK20): vendor, product and release number in hex,
// then model name, location and the ":ASIO" ending. An audio device published under another text
// would not be paired with it.
const char* const kUID = "VelmorUSBAudioEngine2:2f5a:0102:0100:QK20:L-14100000:ASIO";

constexpr AudioObjectPropertyAddress kInputFormat = {kAudioDevicePropertyStreamFormat,
                                                     kAudioDevicePropertyScopeInput, 0};

// Lists kQK20 as the sole model and keeps the recording port and the audio device as members, so
// both last as long as the test.
class DeviceTest : public BulkTest {
 protected:
  void SetUp() override {
    BulkTest::SetUp();
    writeModels({model(kQK20)});
  }
  // One QK20 with one recording port and its audio device, listed.
  IUsbBulkDev* openQK20() {
    plug(profile(kQK20), {side});
    // Published before the listing, which would otherwise spend 2000 ms of virtual time looking
    // for it.
    audio = publishAudio(kUID, 48000, 2, 4, 0);
    tagUBDEVDATA data{};
    EXPECT_EQ(getDevs(data), S_OK);
    // The record array belongs to the caller and is released with free.
    std::free(data.devices);
    return openDev(0);
  }

  std::shared_ptr<RecordingSide> side = std::make_shared<RecordingSide>();
  std::unique_ptr<PublishedDevice> audio;
};

TEST_F(DeviceTest, OpenDevTwiceGivesTwoObjectsAndAnIndexPastTheListFails) {
  IUsbBulkDev* first = openQK20();
  IUsbBulkDev* second = openDev(0);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  // Starts non-null to show that a failed OpenDev clears the pointer. One device is listed, so
  // index 1 is the first one past the end.
  IUsbBulkDev* none = reinterpret_cast<IUsbBulkDev*>(this);
  EXPECT_EQ(library()->OpenDev(1, &none), E_FAIL);
  EXPECT_EQ(none, nullptr);
  // Both count on the library object.
  const ULONG count = first->AddRef();
  // The second object's AddRef continues the count of the first, which shows that the two share
  // it.
  EXPECT_EQ(second->AddRef(), count + 1);
  // Each object is released twice, once for the AddRef above and once for the reference OpenDev
  // gave.
  first->Release();
  second->Release();
  first->Release();
  second->Release();
}

TEST_F(DeviceTest, OpenDevWithoutGetDevsRunsTheDiscovery) {
  plug(profile(kQK20), {side});
  audio = publishAudio(kUID, 48000, 2, 4, 0);
  IUsbBulkDev* device = openDev(0);
  ASSERT_NE(device, nullptr);
  tagUBDEVINFO info{};
  EXPECT_EQ(device->GetDevInfo(&info), S_OK);
  // Nothing here called GetDevs, so this identifier can only come from a discovery that OpenDev
  // ran itself.
  EXPECT_EQ(text(info.deviceUID), kUID);
  device->Release();
}

TEST_F(DeviceTest, OpenPortBeforeGetPortsIsAnInvalidArgument) {
  IUsbBulkDev* device = openQK20();
  IUsbBulkPort* port = reinterpret_cast<IUsbBulkPort*>(this);
  EXPECT_EQ(device->OpenPort(0, &port), E_INVALIDARG);
  EXPECT_EQ(port, nullptr);
  uint32_t count = 0;
  EXPECT_EQ(device->GetPorts(&count), S_OK);
  EXPECT_EQ(count, 1u);
  // The count is 1, so index 0 is the last valid one even after GetPorts.
  EXPECT_EQ(device->OpenPort(1, &port), E_INVALIDARG);
  device->Release();
}

TEST_F(DeviceTest, GetDevInfoRefreshesTheAudioState) {
  IUsbBulkDev* device = openQK20();
  AudioStreamBasicDescription format{};
  // Written after the device was opened, so these values can only reach the record through a fresh
  // read. The rate is cut, not rounded: 96000.9 gives 96000.
  format.mSampleRate = 96000.9;
  format.mChannelsPerFrame = 10;
  audio->properties().setBytes(kInputFormat, &format, sizeof format);
  // A running value of 7 is reported as audioActive 1.
  const uint32_t running = 7;
  audio->properties().setBytes(
      {kAudioDevicePropertyDeviceIsRunningSomewhere, kAudioObjectPropertyScopeGlobal, 0}, &running,
      sizeof running);
  tagUBDEVINFO info{};
  ASSERT_EQ(device->GetDevInfo(&info), S_OK);
  EXPECT_EQ(info.sampleRate, 96000u);
  EXPECT_EQ(info.inputChannels, 10u);
  // The output format was not touched, so the 4 channels from openQK20 still stand.
  EXPECT_EQ(info.outputChannels, 4u);
  EXPECT_EQ(info.audioActive, 1u);
  EXPECT_EQ(text(info.modelName), "QK20");

  // A read that fails copies nothing.
  audio->properties().removeProperty(kInputFormat);
  tagUBDEVINFO untouched{};
  untouched.sampleRate = 5;
  EXPECT_EQ(device->GetDevInfo(&untouched), E_FAIL);
  EXPECT_EQ(untouched.sampleRate, 5u);
  device->Release();
}

TEST_F(DeviceTest, ResetWritesTheInputFormatBackWithNoChannels) {
  IUsbBulkDev* device = openQK20();
  ASSERT_TRUE(audio->properties().setSettable(kInputFormat, true));
  const uint64_t start = elapsedMs();
  EXPECT_EQ(runAdvancing([&] { return device->Reset(0); }), S_OK);
  // The 300 ms pass inside Reset in virtual time. Taking the difference from start leaves out
  // whatever the opening used.
  EXPECT_EQ(elapsedMs() - start, 300u);
  AudioStreamBasicDescription written{};
  UInt32 size = sizeof written;
  ASSERT_EQ(AudioObjectGetPropertyData(audio->id(), &kInputFormat, 0, nullptr, &size, &written),
            noErr);
  // The channel count goes to 0 while the rate and the format keep what publishAudio set.
  EXPECT_EQ(written.mChannelsPerFrame, 0u);
  EXPECT_EQ(written.mSampleRate, 48000.0);
  EXPECT_EQ(written.mFormatID, kAudioFormatLinearPCM);
  device->Release();
}

TEST_F(DeviceTest, ResetWithoutAudioDeviceFails) {
  plug(profile(kQK20), {side});
  // Opening succeeds without an audio device, but Reset then has no input format to write back.
  IUsbBulkDev* device = openDev(0);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Reset(0), E_FAIL);
  device->Release();
}

TEST_F(DeviceTest, ChangesAndRunningStateReachTheObserversOnTheNotificationThread) {
  IUsbBulkDev* device = openQK20();
  auto* observer = new DevObserver;
  auto* removed = new DevObserver;
  EXPECT_EQ(device->RegisterObserver(2, observer), E_INVALIDARG);
  EXPECT_EQ(device->RegisterObserver(1, nullptr), E_INVALIDARG);
  ASSERT_EQ(device->RegisterObserver(1, observer), S_OK);
  ASSERT_EQ(device->RegisterObserver(1, removed), S_OK);
  // Mask 0 takes the observer off the list and gives back the list's reference, leaving the one
  // from new that is checked below.
  ASSERT_EQ(device->RegisterObserver(0, removed), S_OK);
  auto& registry = platform::coreaudio::AudioObjectRegistry::shared();
  const AudioObjectPropertyAddress changed[] = {
      {kAudioDevicePropertyDeviceHasChanged, kAudioObjectPropertyScopeGlobal, 0},
      {kAudioDevicePropertyDeviceIsRunningSomewhere, kAudioObjectPropertyScopeGlobal, 0},
      {kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal, 0}};
  for (const AudioObjectPropertyAddress& address : changed) {
    registry.propertiesChanged(audio->id(), {&address, 1});
  }
  // The callbacks run on the notification thread, so the counts are read only after it has been
  // drained.
  registry.drainNotifications();
  // Three properties changed but two calls arrive: the device change and the running state count,
  // the name change does not.
  EXPECT_EQ(observer->changes(), 2);
  EXPECT_EQ(removed->changes(), 0);
  EXPECT_EQ(removed->references(), 1);
  device->Release();
  // Destroyed with the library object, which releases its observers.
  releaseLibrary();
  EXPECT_EQ(observer->references(), 1);
  observer->Release();
  removed->Release();
}

TEST_F(DeviceTest, LibraryReleasedFromADeviceCallbackGoesOnceTheCallbackReturns) {
  IUsbBulkDev* device = openQK20();
  // The observer gives up the device reference from inside its callback, so the test has no
  // Release of the device itself.
  auto* observer = new ReleasingObserver<IUsbBulkDevObserver, _USBBULKDEV_EVENT>(device);
  ASSERT_EQ(device->RegisterObserver(1, observer), S_OK);
  // The device's reference is now the library's last.
  releaseLibrary();
  auto& registry = platform::coreaudio::AudioObjectRegistry::shared();
  const AudioObjectPropertyAddress changed = {kAudioDevicePropertyDeviceHasChanged,
                                              kAudioObjectPropertyScopeGlobal, 0};
  registry.propertiesChanged(audio->id(), {&changed, 1});
  registry.drainNotifications();
  EXPECT_EQ(observer->calls(), 1);
  // Destroyed with the library, which removed its listeners and let it go.
  EXPECT_EQ(observer->references(), 1);
  // A change after the library is gone must not reach the observer, so the count stays at 1.
  registry.propertiesChanged(audio->id(), {&changed, 1});
  registry.drainNotifications();
  EXPECT_EQ(observer->calls(), 1);
  observer->Release();
}

TEST_F(DeviceTest, RefusedListenerFailsOnceThenTheDeviceWorksWithoutAudio) {
  IUsbBulkDev* device = openQK20();
  auto& registry = platform::coreaudio::AudioObjectRegistry::shared();
  // With this listener refused, the first GetPorts fails. The second succeeds and the device
  // carries on without audio: rate 0 and a failing Reset, although a 48000 Hz device is published.
  registry.refuseListeners(audio->id(), kAudioDevicePropertyDeviceIsRunningSomewhere,
                           kAudioHardwareIllegalOperationError);
  uint32_t count = 0;
  EXPECT_EQ(device->GetPorts(&count), E_FAIL);
  EXPECT_EQ(device->GetPorts(&count), S_OK);
  EXPECT_EQ(count, 1u);
  tagUBDEVINFO info{};
  EXPECT_EQ(device->GetDevInfo(&info), S_OK);
  EXPECT_EQ(info.sampleRate, 0u);
  EXPECT_EQ(device->Reset(0), E_FAIL);
  device->Release();
}

// One setting of "BulkPorts" and what GetPorts makes of it. The count is compared only when the
// result is S_OK.
struct PortCountCase {
  bool present;
  SInt32 bulkPorts;
  HRESULT result;
  uint32_t count;
};

class PortCountTest : public DeviceTest, public testing::WithParamInterface<PortCountCase> {};

TEST_P(PortCountTest, BulkPortsIsReadAndKeptWithinWhatEntityIdsHold) {
  plugUsbOnly(profile(kQK20));
  std::map<std::string, SInt32> integers = {{"USBVendorProduct", model(kQK20)}};
  if (GetParam().present) integers["BulkPorts"] = GetParam().bulkPorts;
  // Made by hand so that "BulkPorts" can be absent or out of range. The 0x100 in the id marks the
  // first position of the model list.
  HandMadeMidiDevice midi(kLocation | 0x100, "QK20", integers);
  IUsbBulkDev* device = openDev(0);
  ASSERT_NE(device, nullptr);
  uint32_t count = 99;
  EXPECT_EQ(device->GetPorts(&count), GetParam().result);
  if (GetParam().result == S_OK) {
    EXPECT_EQ(count, GetParam().count);
  }
  device->Release();
  // Released here because midi is destroyed when the body ends, before TearDown would release the
  // library.
  releaseLibrary();
}

// Negative values become 0 and values above 15 become 15, so 16 and 1 << 30 give the same count. A
// missing property is a failure, not zero ports.
INSTANTIATE_TEST_SUITE_P(
    Counts, PortCountTest,
    testing::Values(PortCountCase{false, 0, E_FAIL, 0}, PortCountCase{true, 3, S_OK, 3},
                    PortCountCase{true, -1, S_OK, 0}, PortCountCase{true, 15, S_OK, 15},
                    PortCountCase{true, 16, S_OK, 15}, PortCountCase{true, 1 << 30, S_OK, 15}));

}  // namespace
}  // namespace bulktest

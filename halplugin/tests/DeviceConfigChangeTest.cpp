// Configuration changes and the kernel's messages over the real kernel
// driver: a rate change asked of the kernel comes back as its message and a
// format change, each change kind does its part and ends in a mute, the
// notification thread turns messages into requests or mutes, and a failed
// activation leaves nothing behind.
#include <cstring>

#include "DeviceFixture.h"

namespace halplugin_test {
namespace {

namespace clk = platform::clock;
using Request = RecordingHost::Request;
using Changed = RecordingHost::Changed;
constexpr UInt32 kCycle = 512;

class DeviceConfigChangeTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    plugQK20(0, {48000, 44100}, {24});
    makeDevice();
    activate();
    host.TakeChanges();
  }

  std::vector<Changed> formatsAnnounced() const {
    return {{device->GetOutputStreamID(),
             {kAudioStreamPropertyPhysicalFormat, kAudioStreamPropertyVirtualFormat}},
            {device->GetInputStreamID(),
             {kAudioStreamPropertyPhysicalFormat, kAudioStreamPropertyVirtualFormat}}};
  }
  Float64 nominalRate() {
    Float64 rate = 0;
    UInt32 size = 0;
    device->GetPropertyData(
        deviceID, 0, {kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeGlobal, 0}, 0,
        nullptr, 8, size, &rate);
    return rate;
  }
  // Whether the device's input copies run now: a read of a running device
  // either fills the buffer or leaves it as it was.
  bool copies() {
    std::vector<UInt8> buffer(kCycle * 32, 0xAB);
    Float64 sampleTime = 0;
    UInt64 hostTime = 0;
    UInt64 seed = 0;
    device->GetZeroTimeStamp(sampleTime, hostTime, seed);
    io(kAudioServerPlugInIOOperationReadInput, kCycle, sampleTime, buffer.data());
    return buffer != std::vector<UInt8>(buffer.size(), 0xAB);
  }
  // Waits on virtual time until the host has a request.
  std::vector<Request> awaitRequests() {
    std::vector<Request> requests;
    kext_test::advanceUntil(
        [&] {
          std::vector<Request> more = host.TakeRequests();
          requests.insert(requests.end(), more.begin(), more.end());
          return !requests.empty();
        },
        1000 * kMs);
    return requests;
  }
  void message(const std::vector<UInt8>& bytes, void* info) {
    VQUSBAudioDevice::KextMsgCallback(nullptr, const_cast<UInt8*>(bytes.data()),
                                      CFIndex(bytes.size()), info);
  }
  static std::vector<UInt8> kernelMessage(UInt32 type, UInt32 value, size_t size = 32) {
    std::vector<UInt8> bytes(size, 0);
    if (size >= 28) std::memcpy(bytes.data() + 24, &type, 4);
    if (size >= 32) std::memcpy(bytes.data() + 28, &value, 4);
    return bytes;
  }
};

TEST_F(DeviceConfigChangeTest, ARateChangeGoesToTheKernelAndComesBackAsAFormatChange) {
  ASSERT_EQ(performConfigChange(44100, VQUSBAudioDevice::kChangeSampleRate), 0);
  EXPECT_EQ(host.TakeChanges(), formatsAnnounced());
  // The rate shadow follows the kernel's report, not the request.
  EXPECT_EQ(nominalRate(), 48000.0);
  // The kernel's message reaches the notification thread, which asks for
  // the kernel format change.
  EXPECT_EQ(awaitRequests(), (std::vector<Request>{{deviceID, 44100, 2}}));
  ASSERT_EQ(performConfigChange(44100, VQUSBAudioDevice::kChangeKernelFormat), 0);
  EXPECT_EQ(nominalRate(), 44100.0);
  EXPECT_EQ(host.TakeChanges(), formatsAnnounced());
  EXPECT_EQ(device->GetSampleRateShadow(), 44100u);
}

TEST_F(DeviceConfigChangeTest, AKernelThatRefusesARateChangeLeavesNoMute) {
  startIO();
  clk::advance(100 * kMs);
  host.TakeChanges();
  // The kernel refuses to change its rate while its hardware runs.
  EXPECT_EQ(performConfigChange(44100, VQUSBAudioDevice::kChangeSampleRate), kIOReturnNotPermitted);
  EXPECT_EQ(host.TakeChanges(), formatsAnnounced());
  EXPECT_TRUE(copies());
  EXPECT_EQ(nominalRate(), 48000.0);
}

TEST_F(DeviceConfigChangeTest, EachKindDoesItsPartAndEndsInATwoSecondMute) {
  startIO();
  clk::advance(100 * kMs);
  host.TakeChanges();
  struct Case {
    const char* name;
    UInt64 action;
    UInt32 kind;
    bool announces;
    Float64 rate;
  };
  const Case cases[] = {
      {"kernel format at the rate already held", 48000, 2, false, 48000},
      {"kernel format without a rate", 0, 2, true, 48000},
      {"streaming resumed", 1, 3, false, 48000},
      {"mixability off", 0, 4, true, 48000},
      {"an unknown kind", 5, 7, false, 48000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(performConfigChange(c.action, c.kind), 0);
    EXPECT_EQ(host.TakeChanges(), c.announces ? formatsAnnounced() : std::vector<Changed>{});
    EXPECT_EQ(nominalRate(), c.rate);
    EXPECT_FALSE(copies());
    clk::advance(1990 * kMs);
    EXPECT_FALSE(copies());
    clk::advance(20 * kMs);
    EXPECT_TRUE(copies());
  }
}

TEST_F(DeviceConfigChangeTest, KernelMessagesBecomeRequestsOrMutes) {
  startIO();
  clk::advance(100 * kMs);
  struct Case {
    const char* name;
    std::vector<UInt8> bytes;
    std::vector<Request> requests;
    bool mutes;
  };
  const Case cases[] = {
      {"format changed to a rate", kernelMessage(1, 44100), {{deviceID, 44100, 2}}, false},
      {"format changed without a rate", kernelMessage(1, 0), {{deviceID, 0, 2}}, false},
      {"streaming running again", kernelMessage(2, 1), {{deviceID, 1, 3}}, false},
      {"an unknown type", kernelMessage(9, 1), {}, false},
      {"a message of 31 bytes", kernelMessage(1, 44100, 31), {}, false},
      {"a message of 8 bytes", kernelMessage(1, 44100, 8), {}, false},
      {"streaming stopped", kernelMessage(2, 0), {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    message(c.bytes, device);
    EXPECT_EQ(host.TakeRequests(), c.requests);
    EXPECT_EQ(copies(), !c.mutes);
  }
  // The stop message mutes until the next change, well past any change's.
  clk::advance(3000 * kMs);
  EXPECT_FALSE(copies());
  ASSERT_EQ(performConfigChange(1, VQUSBAudioDevice::kChangeStreamingResumed), 0);
  clk::advance(2000 * kMs);
  EXPECT_TRUE(copies());
  // No device: nothing.
  message(kernelMessage(1, 44100), nullptr);
  EXPECT_TRUE(host.TakeRequests().empty());
}

TEST_F(DeviceConfigChangeTest, DeactivationStopsTheWaitingNotificationThreadAtOnce) {
  clk::advance(5 * kMs);
  const UInt64 before = clk::nowNanos();
  deactivate();
  EXPECT_LT(clk::nowNanos() - before, 1000 * kMs);
  EXPECT_FALSE(device->IsActive());
  // The streams and the control no longer lead to the device.
  for (AudioObjectID id :
       {device->GetInputStreamID(), device->GetOutputStreamID(), device->GetClockControlID()}) {
    VQUSBAudioObjectMap::Reference reference(id);
    EXPECT_EQ(reference.Get(), nullptr);
  }
}

TEST_F(DeviceConfigChangeTest, AFailedActivationLeavesNothingRunning) {
  deactivate();
  VQUSBAudioObjectMap::UnmapObject(deviceID, device);
  device = nullptr;
  // A second device over a kernel device that goes away before it opens.
  makeDevice();
  unplug(usb);
  plugged.clear();
  OSStatus status = 0;
  clk::runAdvancing([&] {
    try {
      device->Activate();
    } catch (const CAException& exception) {
      status = exception.GetError();
    }
  });
  EXPECT_NE(status, 0);
  EXPECT_FALSE(device->IsActive());
  VQUSBAudioObjectMap::Reference stream(device->GetInputStreamID());
  EXPECT_EQ(stream.Get(), nullptr);
  // The kernel's messages no longer have anywhere to go; the object can go.
  VQUSBAudioObjectMap::UnmapObject(deviceID, device);
  device = nullptr;
  DrainGlobalSerialQueue();
}

}  // namespace
}  // namespace halplugin_test

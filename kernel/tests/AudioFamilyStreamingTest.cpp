// The audio family front-end end to end: the family stand-in's IO driver
// mixes and reads through the engine's conversions, and the streams'
// isochronous transfers carry the rings to and from a simulated Audio
// Class 2.0 device on the virtual clock.
#include <IOKit/audio/IOAudioStream.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformClock/RunAdvancing.h>
#include <gtest/gtest.h>
#include <libkern/c++/OSNumber.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "FrontEndDeviceFixture.h"
#include "ToneClient.h"
#include "VelmorDeviceIds.h"
#include "VelmorUSBAudioConfiguration3.h"
#include "VelmorUSBAudioDevice2.h"
#include "VelmorUSBAudioEngine2.h"
#include "VelmorUSBAudioInputStream.h"
#include "VelmorUSBAudioInterface3.h"
#include "VelmorUSBAudioOutputStream.h"
#include "VelmorUSBAudioRecoveryFlags.h"
#include "VelmorUSBAudioSampleConversion.h"
#include "VelmorUSBAudioStreamControl.h"
#include "sim/AudioDeviceSets.h"
#include "sim/UsbBus.h"

namespace clk = platform::clock;

namespace {

constexpr UInt32 kRate = 48000;
constexpr UInt64 kMs = 1'000'000;
// The simulated device's OUT endpoint; the engine plays stereo 16-bit and
// records 8 channels of 24 bits in 4 bytes.
constexpr uint8_t kAudioOut = 0x01;
constexpr UInt32 kInputChannels = 8;
constexpr UInt32 kListFrames = kRate / 1000 * 20;

// Longer first packets shift the lists off the ring's multiples, so some
// run past its end. The family writes ahead of the erase head, which moves
// once per completed list (20 ms) and trails the device by up to a list:
// the personality's output offset at 48000 Hz covers two.
constexpr SInt32 kAdjustStartSamples = 3;
constexpr UInt32 kOutputOffset = 2 * kListFrames + 48;
constexpr UInt32 kInputOffset = 49;

class AudioFamilyStreamingTest : public testing::Test {
 protected:
  void SetUp() override {
    clk::useVirtualClock();
    bus = std::make_unique<sim::UsbBus>();
    sim::UsbDeviceProfile profile =
        sim::audioClass2Device(sim::AudioClass2Variant::Standard, velmor_ids::kUsbVendorId);
    profile.productID = velmor_ids::kQK20ProductId;
    simulated = std::make_shared<sim::SimulatedUsbDevice>(profile);
    simulated->responder().setSampleRate(kRate);
    simulated->responder().setClock(0x29, kRate, {{44100, 48000, 0}});
    clk::runAdvancing([&] { usb = bus->plug(simulated); });
    ASSERT_NE(usb, nullptr);
    ASSERT_TRUE(startDevice());
  }
  // A device on the simulated one whose engine made its streams from the
  // descriptor model.
  bool startDevice() {
    OSDictionary* personality = OSDictionary::withCapacity(5);
    const std::pair<const char*, std::vector<UInt32>> arrays[] = {
        {"SampleRates", {44100, 48000}},
        {"BitResolutions", {16, 24}},
        {"SampleOffsetO", {0, kOutputOffset}},
        {"SampleOffsetI", {0, kInputOffset}}};
    for (const auto& [key, values] : arrays) {
      OSArray* array = frontend_test::numbers(values);
      personality->setObject(key, array);
      array->release();
    }
    OSNumber* adjust = OSNumber::withNumber(kAdjustStartSamples, 32);
    personality->setObject("AdjustStartSamples", adjust);
    adjust->release();
    OSNumber* flags = OSNumber::withNumber(recoveryFlags, 32);
    personality->setObject("RecoveryFlags", flags);
    flags->release();
    device = new VelmorUSBAudioDevice2;
    const bool initialised = device->init(personality);
    personality->release();
    bool started = false;
    if (initialised) clk::runAdvancing([&] { started = device->start(usb); });
    engine = started ? device->getCurrentAudioEngine() : nullptr;
    return engine != nullptr;
  }
  void takeStreams() { frontend_test::engineStreams(engine, &output, &input); }
  void TearDown() override {
    if (engine) clk::runAdvancing([&] { engine->stopClient(&client); });
    if (device) {
      clk::runAdvancing([&] { device->stop(usb); });
      device->release();
    }
    if (usb) clk::runAdvancing([&] { bus->unplug(usb); });
  }
  void startClient() {
    IOReturn result = kIOReturnError;
    clk::runAdvancing([&] { result = engine->startClient(&client); });
    ASSERT_EQ(result, kIOReturnSuccess);
  }
  void advanceMs(int ms) {
    for (int i = 0; i < ms; ++i) clk::advance(kMs);
  }
  std::vector<SInt16> played() const {
    const sim::Bytes bytes = simulated->isochronous().captured(kAudioOut);
    std::vector<SInt16> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<SInt16>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    return samples;
  }
  static size_t firstSound(const std::vector<SInt16>& samples, size_t from = 0) {
    size_t i = from;
    while (i < samples.size() && samples[i] == 0) ++i;
    return i;
  }

  std::unique_ptr<sim::UsbBus> bus;
  std::shared_ptr<sim::SimulatedUsbDevice> simulated;
  IOUSBHostDevice* usb = nullptr;
  VelmorUSBAudioDevice2* device = nullptr;
  VelmorUSBAudioEngine2* engine = nullptr;
  VelmorUSBAudioOutputStream* output = nullptr;
  VelmorUSBAudioInputStream* input = nullptr;
  ToneClient client{kInputChannels};
  UInt32 recoveryFlags = 0;
};

struct ModeCase {
  const char* name;
  UInt32 flags;
  bool outputsFollowInput;
};

// The outputs run on their own, or the input's completions start them and
// measure the ring's interval on the way.
class TransferModeTest : public AudioFamilyStreamingTest,
                         public testing::WithParamInterface<ModeCase> {
 protected:
  void SetUp() override {
    recoveryFlags = GetParam().flags;
    AudioFamilyStreamingTest::SetUp();
  }
};

TEST_P(TransferModeTest, AToneReachesTheDevicesOutputSampleExactAcrossTheRingsWrap) {
  ASSERT_NO_FATAL_FAILURE(takeStreams());
  EXPECT_EQ(engine->isOutputsFollowInput(), GetParam().outputsFollowInput);
  startClient();
  // The ring holds 0.4 s: a second of play wraps it twice.
  advanceMs(1000);
  const std::vector<SInt16> samples = played();
  const size_t start = firstSound(samples);
  const size_t checked = 2 * 48 * 800;
  ASSERT_LT(start + checked, samples.size()) << "800 ms of the tone reached the device";
  // The start adjustment shifts the lists of outputs that run on their own.
  if (!GetParam().outputsFollowInput) {
    EXPECT_GT(output->getSizeOfExtendSampleBuffer(), 0u) << "a list ran past the ring's end";
  }
  // The tone's first frame (0, -0) is silent; its second is the first heard.
  for (size_t i = 0; i < checked; i += 2) {
    const UInt32 n = static_cast<UInt32>(i / 2 + 1);
    ASSERT_EQ(samples[start + i], encoded16(ToneClient::tone(n))) << i;
    ASSERT_EQ(samples[start + i + 1], encoded16(-ToneClient::tone(n))) << i;
  }
  // 19200 frames at the frame clock's 48 per millisecond.
  const UInt64 interval = engine->streamHooks()->getReferenceRingInterval();
  if (GetParam().outputsFollowInput) {
    EXPECT_NEAR(static_cast<double>(interval), 400e6, 400e6 * 0.001);
  } else {
    EXPECT_EQ(interval, 400'000'000u) << "nominal without the measurement";
  }
  EXPECT_GT(engine->getLoopCount(), 1u) << "the input's wraps stamp the family's loops";
}

INSTANTIATE_TEST_SUITE_P(Modes, TransferModeTest,
                         testing::Values(ModeCase{"OutputsOnTheirOwn", 0, false},
                                         ModeCase{"OutputsFollowTheInput", kRecoveryClockSources,
                                                  true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The engine's stop and start around the one-shot leave it running for the
// client: the device's output goes on after it.
TEST_F(AudioFamilyStreamingTest, AOneShotOnARunningEngineLeavesItRunning) {
  ASSERT_NO_FATAL_FAILURE(takeStreams());
  startClient();
  advanceMs(100);
  EXPECT_EQ(clk::runAdvancing([&] { return engine->startAudioEngineOneShot(100, 50); }),
            kIOReturnSuccess);
  EXPECT_EQ(engine->getState(), kIOAudioEngineRunning);
  const size_t before = played().size();
  advanceMs(200);
  EXPECT_GT(played().size(), before + 2 * 48 * 150) << "the streams run again";
}

TEST_F(AudioFamilyStreamingTest, TheDevicesCounterPatternArrivesInTheFloatInput) {
  ASSERT_NO_FATAL_FAILURE(takeStreams());
  startClient();
  advanceMs(1000);
  const std::vector<float> received = client.takeReceived();
  ASSERT_GT(received.size(), kInputChannels * 48 * 800);
  // 32-bit samples become floats of value · 2^-31; the pattern is n·64 + c.
  const auto sample = [](float x) {
    return static_cast<UInt32>(static_cast<SInt64>(std::llround(double{x} * 2147483648.0)));
  };
  // Reads before the device's first packets see the erased ring.
  size_t start = 0;
  while (start < received.size() && sample(received[start + 1]) == 0) start += kInputChannels;
  ASSERT_LT(start + kInputChannels * 48 * 500, received.size()) << "500 ms of the pattern";
  const UInt32 first = sample(received[start]);
  ASSERT_EQ(first % 64, 0u) << "frames start at channel 0";
  for (size_t f = 0; start + kInputChannels * (f + 1) <= received.size(); ++f) {
    for (UInt32 c = 0; c < kInputChannels; ++c) {
      ASSERT_EQ(sample(received[start + kInputChannels * f + c]), first + f * 64 + c)
          << f << " " << c;
    }
  }
}

TEST_F(AudioFamilyStreamingTest, AStreamErrorGivesSilenceThenTheToneIsBackAfterTheMute) {
  ASSERT_NO_FATAL_FAILURE(takeStreams());
  startClient();
  advanceMs(200);
  ASSERT_LT(firstSound(played()), played().size());
  simulated->isochronous().scriptListStatuses(kAudioOut, {kIOReturnNotResponding});
  for (int ms = 0; !device->hasStreamError() && ms < 100; ++ms) advanceMs(1);
  ASSERT_TRUE(device->hasStreamError()) << "the failed list reached the device's error word";
  const size_t silentFrom = played().size();
  // The service timer's next 8th tick recovers.
  for (int ms = 0; device->hasStreamError() && ms <= 8 * 128; ++ms) advanceMs(1);
  ASSERT_FALSE(device->hasStreamError());
  // The pause lets the queued lists drain before the engine resumes.
  for (int ms = 0; engine->getState() != kIOAudioEngineRunning && ms < 1000; ++ms) advanceMs(1);
  ASSERT_EQ(engine->getState(), kIOAudioEngineRunning);
  std::vector<SInt16> samples = played();
  EXPECT_EQ(firstSound(samples, silentFrom), samples.size()) << "silent while the error lasts";
  const size_t recoveredAt = samples.size();
  advanceMs(1900);
  samples = played();
  EXPECT_GT(samples.size(), recoveredAt + 2 * 48 * 1800) << "the transfers run again";
  EXPECT_EQ(firstSound(samples, recoveredAt), samples.size()) << "muted for 2000 ms";
  advanceMs(300);
  samples = played();
  EXPECT_LT(firstSound(samples, recoveredAt), samples.size()) << "the tone is back";
}

// With the one-shot flag a stream error wakes the one-shot's waits: the
// streams stop at once instead of after the run and the hold.
class OneShotStreamErrorTest : public AudioFamilyStreamingTest {
 protected:
  void SetUp() override {
    recoveryFlags = kRecoveryOneShotAfterWake;
    AudioFamilyStreamingTest::SetUp();
  }
};

TEST_F(OneShotStreamErrorTest, AStreamErrorEndsTheOneShotsWaits) {
  simulated->isochronous().scriptListStatuses(kAudioOut, {kIOReturnNotResponding});
  const UInt64 before = clk::nowNanos();
  EXPECT_EQ(clk::runAdvancing([&] { return engine->startAudioEngineOneShot(800, 800); }),
            kIOReturnSuccess);
  const UInt64 elapsedMs = (clk::nowNanos() - before) / kMs;
  EXPECT_TRUE(device->hasStreamError());
  EXPECT_LT(elapsedMs, 800u) << "neither the run nor the hold was waited out";
  EXPECT_NE(engine->getState(), kIOAudioEngineRunning);
}

// The first device's streams close their interfaces when they go, so the
// next device's streams open them again.
TEST_F(AudioFamilyStreamingTest, AFreedStreamClosesItsInterfaceForTheNextOne) {
  clk::runAdvancing([&] { device->stop(usb); });
  clk::runAdvancing([&] { device->release(); });
  device = nullptr;
  engine = nullptr;
  ASSERT_TRUE(startDevice());
  ASSERT_NO_FATAL_FAILURE(takeStreams());
  startClient();
  advanceMs(100);
  EXPECT_GT(played().size(), 2u * 48 * 50) << "the second device's output plays";
}

}  // namespace

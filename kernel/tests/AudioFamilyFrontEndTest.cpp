// The audio family front-end through the family stand-in's IO driver: a
// simulated device plays the output ring and fills the input ring with its
// counter pattern at the virtual clock's pace.
#include <IOKit/audio/IOAudioStream.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformClock/RunAdvancing.h>
#include <PlatformKernel/FaultInjection.h>
#include <gtest/gtest.h>
#include <libkern/c++/OSNumber.h>
#include <libkern/c++/OSString.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "FrontEndDeviceFixture.h"
#include "ToneClient.h"
#include "VelmorDeviceIds.h"
#include "VelmorUSBAudioDevice2.h"
#include "VelmorUSBAudioEngine2.h"
#include "VelmorUSBAudioInputStream.h"
#include "VelmorUSBAudioOutputStream.h"
#include "VelmorUSBAudioRecoveryFlags.h"
#include "VelmorUSBAudioSampleConversion.h"
#include "sim/AudioDeviceSets.h"
#include "sim/UsbBus.h"

namespace clk = platform::clock;

namespace {

using namespace frontend_test;

// The device's side of both rings: each millisecond it plays 48 output
// frames (recording them, as a device's OUT endpoint does) and writes 48
// input frames of the counter pattern n·64 + c.
class SimulatedDevice {
 public:
  SimulatedDevice(VelmorUSBAudioOutputStream* output, VelmorUSBAudioInputStream* input)
      : output_(output), input_(input) {
    thread_ = clk::startThread([this] { run(); });
  }
  ~SimulatedDevice() {
    quit_ = true;
    clk::advance(1'000'000);
    thread_.join();
  }
  std::vector<SInt16> played() {
    std::lock_guard lock(mutex_);
    return played_;
  }

 private:
  void run() {
    UInt32 outputFrame = 0, inputFrame = 0;
    UInt32 counter = 0;
    while (!quit_) {
      clk::sleepFor(1'000'000);
      const auto* ring = static_cast<const UInt8*>(output_->getSampleBuffer());
      {
        std::lock_guard lock(mutex_);
        for (UInt32 f = 0; f < kFramesPerMs; ++f) {
          const UInt8* frame = ring + ((outputFrame + f) % kRingFrames) * kFrameBytes;
          for (UInt32 c = 0; c < 2; ++c) {
            played_.push_back(static_cast<SInt16>(frame[2 * c] | frame[2 * c + 1] << 8));
          }
        }
      }
      outputFrame = (outputFrame + kFramesPerMs) % kRingFrames;
      output_->setTransferredPosition(outputFrame * kFrameBytes);
      auto* in = static_cast<UInt8*>(input_->getSampleBuffer());
      for (UInt32 f = 0; f < kFramesPerMs; ++f, ++counter) {
        UInt8* frame = in + ((inputFrame + f) % kRingFrames) * kFrameBytes;
        for (UInt32 c = 0; c < 2; ++c) {
          const UInt16 value = static_cast<UInt16>(counter * 64 + c);
          frame[2 * c] = static_cast<UInt8>(value);
          frame[2 * c + 1] = static_cast<UInt8>(value >> 8);
        }
      }
      inputFrame = (inputFrame + kFramesPerMs) % kRingFrames;
      input_->ringWritten(inputFrame * kFrameBytes);
    }
  }

  VelmorUSBAudioOutputStream* output_;
  VelmorUSBAudioInputStream* input_;
  std::atomic<bool> quit_{false};
  std::mutex mutex_;
  std::vector<SInt16> played_;
  std::thread thread_;
};

class AudioFamilyFrontEndTest : public FrontEndDeviceTest {
 protected:
  void SetUp() override {
    FrontEndDeviceTest::SetUp();
    ASSERT_TRUE(startDevice(0));
    engine = device->getCurrentAudioEngine();
    ASSERT_NE(engine, nullptr);
    const IOAudioSampleRate rate{kRate, 0};
    engine->setSampleRate(&rate);
    engine->setNumSampleFramesPerBuffer(kRingFrames);
    engine->setOutputSampleOffset(48);
    engine->setInputSampleOffset(49);
    addStereoStreams(engine, &output, &input);
  }
  void advanceMs(int ms) {
    for (int i = 0; i < ms; ++i) clk::advance(1'000'000);
  }
  // The index of the first played sample that is not silent.
  static size_t firstSound(const std::vector<SInt16>& played, size_t from = 0) {
    size_t i = from;
    while (i < played.size() && played[i] == 0) ++i;
    return i;
  }

  VelmorUSBAudioEngine2* engine = nullptr;
  VelmorUSBAudioOutputStream* output = nullptr;
  VelmorUSBAudioInputStream* input = nullptr;
};

TEST_F(AudioFamilyFrontEndTest, AToneReachesTheDeviceSampleExact) {
  ToneClient client;
  SimulatedDevice simulated(output, input);
  ASSERT_EQ(engine->startClient(&client), kIOReturnSuccess);
  advanceMs(200);
  engine->stopClient(&client);
  const std::vector<SInt16> played = simulated.played();
  const size_t start = firstSound(played);
  ASSERT_LT(start + 2 * 48 * 100, played.size()) << "100 ms of the tone reached the device";
  // The tone's first frame (0, -0) is silent; its second is the first heard.
  for (size_t i = 0; i < 2 * 48 * 100; i += 2) {
    const UInt32 n = static_cast<UInt32>(i / 2 + 1);
    ASSERT_EQ(played[start + i], encoded16(ToneClient::tone(n))) << i;
    ASSERT_EQ(played[start + i + 1], encoded16(-ToneClient::tone(n))) << i;
  }
}

TEST_F(AudioFamilyFrontEndTest, TheDevicesCounterPatternArrivesInTheFloatInput) {
  ToneClient client;
  SimulatedDevice simulated(output, input);
  ASSERT_EQ(engine->startClient(&client), kIOReturnSuccess);
  advanceMs(100);
  engine->stopClient(&client);
  const std::vector<float> received = client.takeReceived();
  ASSERT_GT(received.size(), 2u * 48 * 50);
  const auto sample = [](float x) { return static_cast<UInt16>(static_cast<SInt16>(x * 32768)); };
  const UInt16 first = sample(received[0]);
  ASSERT_EQ(first % 64, 0) << "frames start at a left sample";
  for (size_t f = 0; f < received.size() / 2; ++f) {
    const auto counter = static_cast<UInt16>(first + f * 64);
    ASSERT_EQ(sample(received[2 * f]), counter) << f;
    ASSERT_EQ(sample(received[2 * f + 1]), static_cast<UInt16>(counter + 1)) << f;
  }
}

TEST_F(AudioFamilyFrontEndTest, AStreamErrorGivesSilenceUntilTheRecoveryAndItsMute) {
  ToneClient client;
  SimulatedDevice simulated(output, input);
  ASSERT_EQ(engine->startClient(&client), kIOReturnSuccess);
  advanceMs(100);
  ASSERT_TRUE(device->raiseStreamError());
  EXPECT_FALSE(device->raiseStreamError()) << "raised once";
  advanceMs(50);  // the ring's written part plays out, then the erased silence
  const size_t silentFrom = simulated.played().size();
  // The service timer's next 8th tick recovers.
  for (int ms = 0; device->hasStreamError() && ms <= 8 * 128; ++ms) advanceMs(1);
  EXPECT_FALSE(device->hasStreamError());
  std::vector<SInt16> played = simulated.played();
  EXPECT_EQ(firstSound(played, silentFrom), played.size()) << "silent while the error lasts";
  EXPECT_EQ(engine->getState(), kIOAudioEngineRunning);
  const size_t recoveredAt = simulated.played().size();
  advanceMs(1990);
  played = simulated.played();
  EXPECT_EQ(firstSound(played, recoveredAt), played.size()) << "muted for 2000 ms";
  advanceMs(100);
  played = simulated.played();
  EXPECT_LT(firstSound(played, recoveredAt), played.size()) << "the tone is back";
  engine->stopClient(&client);
}

TEST_F(AudioFamilyFrontEndTest, AClientsFormatChangePausesAndMutesARunningEngine) {
  ToneClient client;
  ASSERT_EQ(engine->startClient(&client), kIOReturnSuccess);
  const UInt32 changes = engine->getCompletedConfigurationChanges();
  const IOAudioStreamFormat format = stereo16();
  EXPECT_EQ(output->setFormat(&format, true), kIOReturnSuccess);
  EXPECT_EQ(engine->getCompletedConfigurationChanges(), changes + 1);
  EXPECT_EQ(engine->getState(), kIOAudioEngineRunning);
  EXPECT_TRUE(engine->isMuted());
  advanceMs(2000);
  EXPECT_FALSE(engine->isMuted());
  engine->stopClient(&client);
  EXPECT_EQ(output->setFormat(&format, true), kIOReturnSuccess);
  EXPECT_FALSE(engine->isMuted()) << "a stopped engine is changed without a mute";
}

TEST_F(AudioFamilyFrontEndTest, WhileMutedBothConversionsLeaveTheBuffersAlone) {
  engine->setMuteTimeoutMS(2000);
  std::vector<float> mix(2 * 8, 0.5f);
  std::vector<float> destination(2 * 8, 7.0f);
  auto* ring = static_cast<UInt8*>(output->getSampleBuffer());
  EXPECT_EQ(engine->clipOutputSamples(mix.data(), ring, 0, 8, output->getFormat(), output),
            kIOReturnSuccess);
  EXPECT_EQ(ring[0] | ring[1], 0);
  EXPECT_EQ(engine->convertInputSamples(input->getSampleBuffer(), destination.data(), 0, 8,
                                        input->getFormat(), input),
            kIOReturnSuccess);
  EXPECT_EQ(destination, std::vector<float>(2 * 8, 7.0f));
  EXPECT_EQ(engine->clipOutputSamples(nullptr, ring, 0, 8, output->getFormat(), output),
            kIOReturnBadArgument);
}

TEST_F(AudioFamilyFrontEndTest, ThirtyTwoBitFormatsAreOfferedMixableAndNotAtEachRate) {
  const IOAudioStreamFormat format = stereo16(1, 32);
  output->setSavedFormat(&format);
  output->replaceAvailableFormats(4, 0x0204, device->getSampleRateArray());
  ASSERT_EQ(output->getNumAvailableFormats(), 4u);
  const UInt32 rates[] = {44100, 44100, 48000, 48000};
  for (UInt32 i = 0; i < 4; ++i) {
    const IOAudioStream::AvailableFormat* offered = output->getAvailableFormat(i);
    EXPECT_EQ(offered->minimum.whole, rates[i]);
    EXPECT_EQ(offered->maximum.whole, rates[i]);
    EXPECT_EQ(offered->format.fIsMixable, i % 2 == 0 ? 1 : 0);
    EXPECT_EQ(offered->format.fNumChannels, 4u);
    EXPECT_EQ(offered->format.fDriverTag, 0x0204u);
  }
  output->replaceAvailableFormats(2, 0x0102, device->getSampleRateArray());
  EXPECT_EQ(output->getNumAvailableFormats(), 4u) << "the saved 32-bit format stays";
}

struct IdentityCase {
  const char* name;
  UInt32 flags;
  const char* deviceName;
  bool transportType;
};

class DeviceIdentityTest : public FrontEndDeviceTest,
                           public testing::WithParamInterface<IdentityCase> {};

TEST_P(DeviceIdentityTest, NamesAndPropertiesFollowTheRecoveryFlags) {
  const IdentityCase& c = GetParam();
  ASSERT_TRUE(startDevice(c.flags));
  const auto text = [&](const char* key) {
    auto* value = OSDynamicCast(OSString, device->getProperty(key));
    return value ? std::string(value->getCStringNoCopy()) : std::string("(none)");
  };
  EXPECT_EQ(text("IOAudioDeviceName"), c.deviceName);
  EXPECT_EQ(text("IOAudioDeviceShortName"), c.deviceName);
  EXPECT_EQ(text("IOAudioDeviceManufacturerName"), "Velmor");
  EXPECT_EQ(text("IOAudioDeviceConfigurationApplication"),
            "com.velmor.VelmorQuenhardtUSBControlPanel2");
  auto* transport = OSDynamicCast(OSNumber, device->getProperty("IOAudioDeviceTransportType"));
  EXPECT_EQ(transport != nullptr, c.transportType);
  if (transport) {
    EXPECT_EQ(transport->unsigned32BitValue(), 0x75736220u);
  }
  EXPECT_EQ(text("IOAudioDeviceIconName"), c.transportType ? "(none)" : "usb");
  EXPECT_EQ(text("IOAudioDeviceIconType"), c.transportType ? "(none)" : "icns");
  EXPECT_EQ(text("IOAudioDeviceLocalizedBundle"),
            c.transportType ? "(none)"
                            : "../../../Library/Audio/Plug-Ins/HAL/VelmorQuenhardtUSBAudio.driver");
  EXPECT_NE(device->getCurrentAudioEngine(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Flags, DeviceIdentityTest,
                         testing::Values(IdentityCase{"None", 0, "Velmor Quenhardt USB", true},
                                         IdentityCase{"ShortNames", 0x200, "Velmor USB", true},
                                         IdentityCase{"NoTransportType", 0x4,
                                                      "Velmor Quenhardt USB", false},
                                         IdentityCase{"Both", 0x204, "Velmor USB", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrontEndDeviceTest, StartFailsWithoutAUSBDevice) {
  device = new VelmorUSBAudioDevice2;
  ASSERT_TRUE(device->init(nullptr));
  EXPECT_FALSE(device->start(nullptr));
  device->release();
  device = nullptr;
}

struct StartFaultCase {
  const char* name;
  platform::kernel::faults::Kind fault;
};

class StartFaultTest : public FrontEndDeviceTest,
                       public testing::WithParamInterface<StartFaultCase> {
 protected:
  void TearDown() override {
    platform::kernel::faults::clear();
    FrontEndDeviceTest::TearDown();
  }
};

// Start fails after the engine was activated: the family calls no stop
// then, so the device lets go of its engine itself.
TEST_P(StartFaultTest, AFailedStartLeavesNoEngineAndTheDeviceUnconfigured) {
  platform::kernel::faults::failNext(GetParam().fault);
  EXPECT_FALSE(startDevice(kRecoveryStatusInterrupt));
  EXPECT_EQ(device->getCurrentAudioEngine(), nullptr);
  EXPECT_EQ(device->getChildEntry(gIOServicePlane), nullptr) << "no engine left attached";
  EXPECT_EQ(simulated->responder().configurationValue(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StartFaultTest,
    testing::Values(StartFaultCase{"TimerSource", platform::kernel::faults::Kind::TimerSource},
                    StartFaultCase{"StatusThreadCall", platform::kernel::faults::Kind::ThreadCall},
                    StartFaultCase{"FirstInterruptRead", platform::kernel::faults::Kind::PipeIO}),
    [](const auto& info) { return std::string(info.param.name); });

class ClockSourceSelectorTest : public FrontEndDeviceTest {
 protected:
  void SetUp() override {
    FrontEndDeviceTest::SetUp();
    ASSERT_TRUE(startDevice(kRecoveryClockSources));
    control = device->getClockSourceControl();
    ASSERT_NE(control, nullptr);
    simulated->responder().clearLog();
  }
  IOReturn select(SInt32 value) {
    return platform::clock::runAdvancing([&] { return control->setValue(value); });
  }
  IOAudioSelectorControl* control = nullptr;
};

TEST_F(ClockSourceSelectorTest, OffersTheDevicesSourcesAndSelectsWithReadBack) {
  EXPECT_EQ(control->getNumSelections(), 3u);
  EXPECT_STREQ(control->getSelectionText(2), "Word Clock");
  EXPECT_EQ(control->getSubType(), kIOAudioSelectorControlSubTypeClockSource);
  EXPECT_EQ(control->getUsage(), kIOAudioControlUsageInput);
  EXPECT_STREQ(control->getChannelName(), "All Channels");
  EXPECT_EQ(control->getIntValue(), 0);
  VelmorUSBAudioEngine2* engine = device->getCurrentAudioEngine();
  EXPECT_EQ(engine->getNumDefaultAudioControls(), 1u);
  const UInt32 changes = engine->getCompletedConfigurationChanges();
  EXPECT_EQ(select(2), kIOReturnSuccess);
  EXPECT_EQ(control->getIntValue(), 2);
  EXPECT_EQ(device->getClockSourceIndex(), 2u);
  EXPECT_EQ(requestsOf(0x40, 5), 1u);
  EXPECT_EQ(requestsOf(0xC0, 4), 1u) << "read back";
  EXPECT_EQ(engine->getCompletedConfigurationChanges(), changes + 1);
}

TEST_F(ClockSourceSelectorTest, TheCurrentSourceSendsNoRequest) {
  EXPECT_EQ(select(0), kIOReturnSuccess);
  EXPECT_TRUE(simulated->responder().log().empty());
}

TEST_F(ClockSourceSelectorTest, ARefusedReadBackKeepsTheOldValue) {
  simulated->responder().reply(0xC0, 4, {1});
  EXPECT_EQ(select(2), kIOReturnError);
  EXPECT_EQ(control->getIntValue(), 0);
  EXPECT_EQ(device->getClockSourceIndex(), 0u);
}

TEST_F(ClockSourceSelectorTest, AValueOutOfRangeIsRefusedBeforeAnyRequest) {
  for (SInt32 value : {3, -1, 255}) {
    EXPECT_EQ(VelmorUSBAudioDevice2::clockSourceChangeHandler(device, control, 0, value),
              kIOReturnBadArgument);
  }
  EXPECT_EQ(VelmorUSBAudioDevice2::clockSourceChangeHandler(device, nullptr, 0, 1),
            kIOReturnBadArgument);
  EXPECT_TRUE(simulated->responder().log().empty());
}

TEST_F(ClockSourceSelectorTest, NewNamesRebuildTheControl) {
  simulated->responder().setClockSourceNames({"Internal", "S/PDIF"});
  EXPECT_EQ(platform::clock::runAdvancing([&] { return device->updateClockSourceNames(); }),
            kIOReturnSuccess);
  IOAudioSelectorControl* rebuilt = device->getClockSourceControl();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->getNumSelections(), 2u);
  EXPECT_STREQ(rebuilt->getSelectionText(1), "S/PDIF");
  EXPECT_EQ(device->getCurrentAudioEngine()->getNumDefaultAudioControls(), 1u);
}

TEST_F(FrontEndDeviceTest, WithTheStatusInterruptASelectionIsNotReadBack) {
  ASSERT_TRUE(startDevice(kRecoveryClockSources | kRecoveryStatusInterrupt));
  simulated->responder().clearLog();
  EXPECT_EQ(
      platform::clock::runAdvancing([&] { return device->getClockSourceControl()->setValue(1); }),
      kIOReturnSuccess);
  EXPECT_EQ(requestsOf(0x40, 5), 1u);
  EXPECT_EQ(requestsOf(0xC0, 4), 0u);
}

TEST_F(FrontEndDeviceTest, TheServiceTimerRecoversOnItsEighthTick) {
  ASSERT_TRUE(startDevice(0));
  VelmorUSBAudioEngine2* engine = device->getCurrentAudioEngine();
  const UInt32 changes = engine->getCompletedConfigurationChanges();
  ASSERT_TRUE(device->raiseStreamError());
  advanceTicks(8);
  EXPECT_FALSE(device->hasStreamError());
  EXPECT_EQ(engine->getCompletedConfigurationChanges(), changes + 1);
  EXPECT_TRUE(engine->isMuted());
}

TEST_F(FrontEndDeviceTest, SleepStopsTheTimerInsideAChangeAndWakeCompletesItMuted) {
  ASSERT_TRUE(startDevice(0));
  VelmorUSBAudioEngine2* engine = device->getCurrentAudioEngine();
  const UInt32 changes = engine->getCompletedConfigurationChanges();
  EXPECT_EQ(device->setPowerState(kIOAudioDeviceSleep, device), kIOReturnSuccess);
  device->raiseStreamError();
  advanceTicks(16);
  EXPECT_TRUE(device->hasStreamError()) << "no service tick while asleep";
  EXPECT_EQ(engine->getCompletedConfigurationChanges(), changes);
  // Waking samples the frame clock, which waits for a frame edge.
  EXPECT_EQ(platform::clock::runAdvancing(
                [&] { return device->setPowerState(kIOAudioDeviceActive, device); }),
            kIOReturnSuccess);
  EXPECT_EQ(engine->getCompletedConfigurationChanges(), changes + 1);
  EXPECT_TRUE(engine->isMuted());
  advanceTicks(8);
  EXPECT_FALSE(device->hasStreamError()) << "the timer runs again";
}

struct NamesCase {
  const char* name;
  std::vector<const char*> names;
  UInt32 count;
};

class NamedChannelsTest : public testing::TestWithParam<NamesCase> {};

TEST_P(NamedChannelsTest, CountsTheChannelsBeforeTheFirstNA) {
  OSArray* names = OSArray::withCapacity(4);
  for (const char* text : GetParam().names) {
    OSString* name = OSString::withCString(text);
    names->setObject(name);
    name->release();
  }
  EXPECT_EQ(VelmorUSBAudioStream2::countNamedChannels(names), GetParam().count);
  names->release();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NamedChannelsTest,
    testing::Values(NamesCase{"ThirdAndFourthNA", {"In 1", "In 2", "NA", "NA"}, 2},
                    NamesCase{"NoNA", {"In 1", "In 2", "In 3"}, 3}, NamesCase{"NoNames", {}, 0},
                    NamesCase{"FirstNA", {"NA", "In 2"}, 0},
                    NamesCase{"NAOnlyWhole", {"NAB", "In 2"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

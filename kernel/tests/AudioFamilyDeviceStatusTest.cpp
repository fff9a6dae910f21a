// The audio family front-end's device: the status interrupt's codes, the
// changes they announce, the channel names before "NA" and the frame clock
// its service timer samples, against a simulated Audio Class 2.0 device.
#include <IOKit/audio/IOAudioStream.h>
#include <gtest/gtest.h>
#include <libkern/c++/OSDictionary.h>
#include <libkern/c++/OSString.h>

#include <string>
#include <vector>

#include "FrontEndDeviceFixture.h"
#include "VelmorUSBAudioRecoveryFlags.h"

namespace {

using namespace frontend_test;

// Bit 7 marks an IN endpoint, so this is endpoint number 3 towards the host.
constexpr uint8_t kStatusEndpoint = 0x83;

// Started with the status interrupt and clock sources, an engine at
// 48000 Hz with the streams it made.
class StatusInterruptTest : public FrontEndDeviceTest {
 protected:
  // The order matters. The first status read has to be waiting before a test sends a message, the
  // names are set after the start so that the engine cannot have read them yet, and the log is
  // cleared last so that the tests count just the requests their own messages cause.
  void SetUp() override {
    FrontEndDeviceTest::SetUp();
    ASSERT_TRUE(startDevice(kRecoveryStatusInterrupt | kRecoveryClockSources));
    engine = device->getCurrentAudioEngine();
    ASSERT_NE(engine, nullptr);
    engineStreams(engine, &output, &input);
    ASSERT_TRUE(advanceUntil([&] { return simulated->queuedTransfers(kStatusEndpoint) == 1; }));
    simulated->responder().setChannelNames(
        true, {"Mic", "Line", "In 3", "In 4", "In 5", "In 6", "In 7", "In 8"});
    simulated->responder().setChannelNames(false, {"Main L", "Main R"});
    simulated->responder().clearLog();
  }
  // Sends the message and waits until the read is armed again. The message
  // takes the waiting read at once; the driver's threads may serve it and
  // arm the next before this thread looks again.
  bool send(uint8_t code) {
    // Only the first byte changes from code to code; the five bytes after it are the same for all
    // of them.
    simulated->sendStatus(kStatusEndpoint, {code, 0x55, 0x55, 0x55, 0x55, 0x55});
    return advanceUntil([&] { return simulated->queuedTransfers(kStatusEndpoint) == 1; });
  }
  // A missing dictionary or key comes back as "(none)", so a failed comparison prints text instead
  // of following a null pointer.
  std::string channelName(const char* key) {
    auto* names = OSDynamicCast(OSDictionary, engine->getProperty("IOAudioEngineChannelNames"));
    auto* name = names ? OSDynamicCast(OSString, names->getObject(key)) : nullptr;
    return name ? name->getCStringNoCopy() : "(none)";
  }

  VelmorUSBAudioEngine2* engine = nullptr;
  VelmorUSBAudioOutputStream* output = nullptr;
  VelmorUSBAudioInputStream* input = nullptr;
};

// One status code and what the engine and the selector must show once it has been served. For a
// code that is not served, the expected values are those from before the message: 48000 Hz and 3
// selections.
struct CodeCase {
  const char* name;
  uint8_t code;
  UInt32 rate;          // the engine's afterwards
  UInt32 clockSources;  // the selector's selections afterwards
  bool readsChannelNames;
  UInt32 configurationChanges;  // the channel names' and the rate's format change
};

class StatusCodeTest : public StatusInterruptTest, public testing::WithParamInterface<CodeCase> {};

TEST_P(StatusCodeTest, OnlyCodesThreeSixAndSevenAreServed) {
  const CodeCase& c = GetParam();
  // The rate, the source names and the current source all differ from what the driver holds before
  // any code is sent. A code that reads more than its own value therefore shows up: code 3 must
  // raise the selections from 3 to 4 and still leave the engine at 48000 Hz.
  simulated->responder().setSampleRate(44100);
  simulated->responder().setClockSourceNames({"Internal", "ADAT", "Word Clock", "S/PDIF"});
  simulated->responder().setClockSourceIndex(2);
  const UInt32 changes = engine->getCompletedConfigurationChanges();
  ASSERT_TRUE(send(c.code)) << "the read is armed again";
  EXPECT_EQ(engine->getSampleRate()->whole, c.rate);
  EXPECT_EQ(device->getClockSourceControl()->getNumSelections(), c.clockSources);
  // 0xC0 is a vendor request to the device with data coming back; request 6 fetches a channel
  // name.
  EXPECT_EQ(requestsOf(0xC0, 6) > 0, c.readsChannelNames);
  // Compared with the count taken before the message, since starting the engine may already have
  // completed some changes. New channel names and a new rate cost one change each, new clock
  // source names none.
  EXPECT_EQ(engine->getCompletedConfigurationChanges(), changes + c.configurationChanges);
  EXPECT_EQ(device->getClockSourceIndex(), 0u) << "no code reads the current clock source";
  EXPECT_EQ(requestsOf(0xC0, 4), 0u);
  EXPECT_EQ(requestsOf(0xC0, 0x0C), 0u);
}

INSTANTIATE_TEST_SUITE_P(Codes, StatusCodeTest,
                         testing::Values(CodeCase{"ClockSourceNames", 3, 48000, 4, false, 0},
                                         CodeCase{"ClockSource", 4, 48000, 3, false, 0},
                                         CodeCase{"Unknown5", 5, 48000, 3, false, 0},
                                         CodeCase{"ChannelNames", 6, 48000, 3, true, 1},
                                         CodeCase{"SampleRate", 7, 44100, 3, false, 1},
                                         CodeCase{"SampleLatency", 12, 48000, 3, false, 0},
                                         CodeCase{"Zero", 0, 48000, 3, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusInterruptTest, ANewRateReachesTheOutputStreamsFormatAndTheEngine) {
  simulated->responder().setSampleRate(44100);
  ASSERT_TRUE(send(7));
  EXPECT_EQ(engine->getSampleRate()->whole, 44100u);
  auto* format = OSDynamicCast(OSDictionary, output->getProperty("IOAudioStreamFormat"));
  ASSERT_NE(format, nullptr);
  // SetUp cleared the log, so this single rate request belongs to the message just sent.
  EXPECT_EQ(requestsOf(0xC0, 7), 1u);
  // The same rate again changes nothing.
  ASSERT_TRUE(send(7));
  EXPECT_EQ(engine->getSampleRate()->whole, 44100u);
}

// Two ways for the rate read to give nothing usable: the request stalls, or it succeeds with three
// zero bytes.
struct FailedRateCase {
  const char* name;
  bool stalls;  // else the device answers 0 Hz
};

class FailedRateTest : public StatusInterruptTest,
                       public testing::WithParamInterface<FailedRateCase> {};

TEST_P(FailedRateTest, ARateOfZeroIsIgnored) {
  if (GetParam().stalls) {
    simulated->responder().stall(0xC0, 7, 4);
  } else {
    simulated->responder().reply(0xC0, 7, {0, 0, 0});
  }
  // The rate alone would not reveal a change that puts 48000 Hz back in place; the count of
  // completed changes does.
  const UInt32 changes = engine->getCompletedConfigurationChanges();
  ASSERT_TRUE(send(7));
  EXPECT_EQ(engine->getSampleRate()->whole, kRate);
  EXPECT_EQ(engine->getCompletedConfigurationChanges(), changes);
  // A direct read after the failed one must succeed, so one bad answer does not keep later rates
  // from being read.
  EXPECT_EQ(platform::clock::runAdvancing([&] { return device->updatedSampleRate(); }),
            kIOReturnSuccess)
      << "the device answers again";
}

INSTANTIATE_TEST_SUITE_P(Reads, FailedRateTest,
                         testing::Values(FailedRateCase{"Stalls", true},
                                         FailedRateCase{"AnswersZero", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusInterruptTest, NewChannelNamesArePublishedForBothDirections) {
  ASSERT_TRUE(send(6));
  // The keys count channels from 1: InputChannel2 is the second name of the list set in SetUp,
  // "Line". The other direction has its own list, so OutputChannel2 is "Main R".
  EXPECT_EQ(channelName("InputChannel1"), "Mic");
  EXPECT_EQ(channelName("InputChannel2"), "Line");
  EXPECT_EQ(channelName("OutputChannel2"), "Main R");
}

TEST_F(StatusInterruptTest, ARunningEngineIsPausedAndMutedAroundAChange) {
  // The engine needs a client to run; this one neither renders nor keeps any samples.
  struct : platform::kernel::AudioEngineClient {
    void renderOutput(IOAudioStream*, void*, UInt32) override {}
    void receiveInput(IOAudioStream*, const void*, UInt32) override {}
  } client;
  ASSERT_EQ(platform::clock::runAdvancing([&] { return engine->startClient(&client); }),
            kIOReturnSuccess);
  simulated->responder().setSampleRate(44100);
  ASSERT_TRUE(send(7));
  EXPECT_EQ(engine->getSampleRate()->whole, 44100u);
  // The message is served by a pause and a restart, so the engine is running again here while the
  // mute laid over the change has not yet run out.
  EXPECT_EQ(engine->getState(), kIOAudioEngineRunning);
  EXPECT_TRUE(engine->isMuted());
  platform::clock::runAdvancing([&] { engine->stopClient(&client); });
}

TEST_F(StatusInterruptTest, StopEndsTheReadForGood) {
  platform::clock::runAdvancing([&] { device->stop(usb); });
  EXPECT_EQ(simulated->queuedTransfers(kStatusEndpoint), 0u);
  // The test gives up the device itself and clears the pointer, so that nothing reaches the
  // released object through the fixture.
  device->release();
  device = nullptr;
}

// asked is the number of channels the caller wants looked at, which may be more than the device
// has names for.
struct NamesCase {
  const char* name;
  std::vector<std::string> names;
  UInt32 asked;
  UInt32 count;
};

class NamedChannelCountTest : public FrontEndDeviceTest,
                              public testing::WithParamInterface<NamesCase> {};

TEST_P(NamedChannelCountTest, CountsTheDevicesNamesBeforeTheFirstNA) {
  ASSERT_TRUE(startDevice(0));
  simulated->responder().setChannelNames(true, GetParam().names);
  simulated->responder().clearLog();
  EXPECT_EQ(platform::clock::runAdvancing(
                [&] { return device->getNamedChannelCount(true, GetParam().asked); }),
            GetParam().count);
  // Every request made for the count must be a name request with the top bit of wValue set, which
  // selects the input side.
  for (const auto& record : simulated->responder().log()) {
    EXPECT_EQ(record.setup.bRequest, 6);
    EXPECT_EQ(record.setup.wValue & 0x8000, 0x8000) << "input channels";
  }
}

// In the first case 4 names are asked for and the third is "NA", so the count stops at 2. A name
// the device does not have ends it as well: with 4 asked and 1 present the answer is 1.
INSTANTIATE_TEST_SUITE_P(
    Names, NamedChannelCountTest,
    testing::Values(NamesCase{"ThirdAndFourthNA", {"In 1", "In 2", "NA", "NA"}, 4, 2},
                    NamesCase{"NoNA", {"In 1", "In 2", "In 3"}, 3, 3},
                    NamesCase{"NoNames", {}, 2, 0},
                    NamesCase{"FewerNamesThanChannels", {"In 1"}, 4, 1},
                    NamesCase{"NoChannels", {"In 1"}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct SpecifiedCase {
  const char* name;
  const char* key;
  UInt32 index;
  UInt32 value;
};

class SpecifiedSamplesTest : public FrontEndDeviceTest,
                             public testing::WithParamInterface<SpecifiedCase> {};

TEST_P(SpecifiedSamplesTest, AnswersTheElementOr0) {
  ASSERT_TRUE(startDevice(0));
  // The 0 in the middle is an ordinary element. Index 2 must still find the 52 behind it, while
  // index 3 is past the end and gives 0.
  OSArray* offsets = numbers({40, 0, 52});
  device->setProperty("SampleOffsetO", offsets);
  // The property table holds its own reference, so the one from creating the array is given back
  // here.
  offsets->release();
  // A string where an array is expected: the 12 in it must not be parsed, and the answer is 0.
  device->setProperty("SampleLatencyI", "12");
  EXPECT_EQ(device->getNumSpecifiedSamples(GetParam().key, GetParam().index), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Keys, SpecifiedSamplesTest,
                         testing::Values(SpecifiedCase{"First", "SampleOffsetO", 0, 40},
                                         SpecifiedCase{"Last", "SampleOffsetO", 2, 52},
                                         SpecifiedCase{"PastTheEnd", "SampleOffsetO", 3, 0},
                                         SpecifiedCase{"MissingArray", "SampleOffsetI", 0, 0},
                                         SpecifiedCase{"NotAnArray", "SampleLatencyI", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The length of 1000 frames by the device's frame clock.
UInt64 thousandFrames(VelmorUSBAudioDevice2* device) {
  // Taking the difference cancels the point the clock was sampled at. At 1 ms a frame, 1000 frames
  // come to 1'000'000'000 ns.
  return device->calcTimeStamp(2000, 0, 0) - device->calcTimeStamp(1000, 0, 0);
}

TEST_F(FrontEndDeviceTest, TheFrameClockIsSampledFromStartAndAgainOnWake) {
  ASSERT_TRUE(startDevice(0));
  EXPECT_EQ(thousandFrames(device), 1'000'000'000u) << "sampled at start";
  EXPECT_EQ(platform::clock::runAdvancing(
                [&] { return device->setPowerState(kIOAudioDeviceSleep, device); }),
            kIOReturnSuccess);
  // Without a sample the frame number no longer counts, so both calls give the same time and their
  // difference is 0.
  EXPECT_EQ(thousandFrames(device), 0u) << "cleared for sleep: the uptime stands in";
  EXPECT_EQ(platform::clock::runAdvancing(
                [&] { return device->setPowerState(kIOAudioDeviceActive, device); }),
            kIOReturnSuccess);
  EXPECT_EQ(thousandFrames(device), 1'000'000'000u) << "sampled on wake";
}

TEST_F(FrontEndDeviceTest, AFrameClockThatCannotBeReadShortensTheTickTo16Milliseconds) {
  ASSERT_TRUE(startDevice(0));
  // With reads this slow no sample of the frame clock is accepted, which is what puts the timer on
  // its short interval.
  bus->frameClock().setReadDelayNanos(11'000);
  // Eight ticks of 16 ms are 128 ms, well inside the 300 ms limit below; eight of 128 ms would
  // take 1024 ms and miss it.
  ASSERT_TRUE(device->raiseStreamError());
  // Eight 16 ms ticks, each with its failing reads, reach the error check.
  ASSERT_TRUE(advanceUntil([&] { return !device->hasStreamError(); }, 300'000'000));
  bus->frameClock().setReadDelayNanos(sim::FrameClock::kDefaultReadNanos);
  // One tick with a readable clock is needed first, because the tick that succeeds is what brings
  // the long interval back.
  advanceTicks(1);
  ASSERT_TRUE(device->raiseStreamError());
  // Even if the tick above already counts towards the eight, the other seven take 896 ms, so the
  // error must still stand after 300 ms.
  EXPECT_FALSE(advanceUntil([&] { return !device->hasStreamError(); }, 300'000'000))
      << "128 ms ticks again";
}

}  // namespace

// The audio family front-end's device polls the device's rate and clock
// source on every second service tick, and after a clock-source selection,
// where its personality asks for it; the engine takes a polled change with
// the formats limited to the new rate under "RecoveryFlags" 0x100. Against
// a simulated Audio Class 2.0 device with the streams' own transfers.
#include <IOKit/audio/IOAudioStream.h>
#include <gtest/gtest.h>

#include <string>

#include "FrontEndStreamsFixture.h"
#include "VelmorUSBAudioRecoveryFlags.h"

namespace {

using namespace frontend_test;

using StatusPollTest = FrontEndStreamsTest;

constexpr UInt32 kClockSources = kRecoveryClockSources;
// Neither flag is enough by itself: the cases with one of the two expect no request to the device
// and no change in the engine.
constexpr UInt32 kPoll = kRecoveryPollDeviceStatus | kRecoveryDeviceRate;

struct PollCase {
  const char* name;
  UInt32 flags;
  UInt32 deviceRate;
  uint8_t deviceClock;  // 255: none
  bool polled;          // the device is asked for its clock and rate
  UInt32 rate;          // the engine's afterwards
  UInt32 clockIndex;    // the device's current index afterwards
  UInt32 hardwareRateChanges;
};

class StatusPollCaseTest : public StatusPollTest, public testing::WithParamInterface<PollCase> {};

// The device is altered after the engine has started, so what differs afterwards comes from the
// poll within these two ticks. A value the engine refuses shows in the table as the starting rate
// kRate and index 0.
TEST_P(StatusPollCaseTest, TheSecondTickTakesWhatTheDeviceChanged) {
  const PollCase& c = GetParam();
  ASSERT_TRUE(start(kClockSources | c.flags));
  simulated->responder().setSampleRate(c.deviceRate);
  simulated->responder().setClockSourceIndex(c.deviceClock);
  // Taken before the ticks because starting may already have completed configuration changes; the
  // growth from here on is what counts.
  const UInt32 changes = engine->getCompletedConfigurationChanges();
  advanceTicks(2);
  EXPECT_EQ(requestsOf(0xC0, 4) > 0, c.polled);
  EXPECT_EQ(requestsOf(0xC0, 7) > 0, c.polled);
  EXPECT_EQ(engine->getSampleRate()->whole, c.rate);
  EXPECT_EQ(device->getClockSourceIndex(), c.clockIndex);
  EXPECT_EQ(device->getClockSourceControl()->getIntValue(), static_cast<SInt32>(c.clockIndex));
  EXPECT_EQ(engine->getHardwareSampleRateChanges(), c.hardwareRateChanges);
  // The engine starts at kRate with clock index 0, so a table row that expects anything else also
  // expects a completed change. "ClockChanged" (kRate, 2) must raise the count, while "Unchanged"
  // and the refused rows must leave it alone and cause no needless reconfiguration.
  const bool changed = c.rate != kRate || c.clockIndex != 0;
  EXPECT_EQ(engine->getCompletedConfigurationChanges() > changes, changed);
}

// A poll is taken whole or not at all: "RateNotOffered" reports 96000 together with clock 2, and
// the index stays 0 although "ClockChanged" accepts that same index. A changed clock at the same
// rate counts no hardware rate change, and clock and rate changed together count one.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusPollCaseTest,
    testing::Values(
        PollCase{"PollFlagAlone", kRecoveryPollDeviceStatus, 44100, 2, false, kRate, 0, 0},
        PollCase{"DeviceRateFlagAlone", kRecoveryDeviceRate, 44100, 2, false, kRate, 0, 0},
        PollCase{"Unchanged", kPoll, kRate, 0, true, kRate, 0, 0},
        PollCase{"RateChanged", kPoll, 44100, 0, true, 44100, 0, 1},
        PollCase{"ClockChanged", kPoll, kRate, 2, true, kRate, 2, 0},
        PollCase{"BothChanged", kPoll, 44100, 1, true, 44100, 1, 1},
        PollCase{"RateNotOffered", kPoll, 96000, 2, true, kRate, 0, 0},
        PollCase{"NoClockSource", kPoll, kRate, 255, true, kRate, 0, 0},
        PollCase{"ClockBeyondTheNames", kPoll, kRate, 3, true, kRate, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Six ticks hold three polls. The exact count catches a poll on each tick (6) as well as one that
// runs once and stops (1).
TEST_F(StatusPollTest, OnlyEverySecondTickPolls) {
  ASSERT_TRUE(start(kClockSources | kPoll));
  advanceTicks(6);
  EXPECT_EQ(requestsOf(0xC0, 7), 3u);
}

TEST_F(StatusPollTest, ARunningEngineIsPausedForAPolledChangeAndMutedAfter) {
  ASSERT_TRUE(start(kClockSources | kPoll));
  // The callbacks are empty because the test needs a running engine, not audio data.
  struct : platform::kernel::AudioEngineClient {
    void renderOutput(IOAudioStream*, void*, UInt32) override {}
    void receiveInput(IOAudioStream*, const void*, UInt32) override {}
  } client;
  ASSERT_EQ(clk::runAdvancing([&] { return engine->startClient(&client); }), kIOReturnSuccess);
  advanceTicks(3);
  // Must hold before the device's rate moves, otherwise the mute checked at the end could be left
  // over from starting the client.
  ASSERT_FALSE(engine->isMuted());
  simulated->responder().setSampleRate(44100);
  // Any two consecutive ticks hold one poll, so it makes no difference whether the ticks so far
  // were odd or even in number.
  advanceTicks(2);
  EXPECT_EQ(engine->getSampleRate()->whole, 44100u);
  // The pause for the change has ended by now, yet the output is still muted.
  EXPECT_EQ(engine->getState(), kIOAudioEngineRunning);
  EXPECT_TRUE(engine->isMuted());
  EXPECT_EQ(simulated->responder().clockRate(0x29), 44100u) << "the streams run at the new rate";
  // The client is a local object, so it is stopped before it goes out of scope.
  clk::runAdvancing([&] { engine->stopClient(&client); });
}

TEST_F(StatusPollTest, AFailedReadChangesNothing) {
  ASSERT_TRUE(start(kClockSources | kPoll));
  simulated->responder().setSampleRate(44100);
  // One stalled request is enough to lose the whole poll here. The device keeps its 44100, which
  // is why the following poll can still find it.
  simulated->responder().stall(0xC0, 7, 1);
  advanceTicks(2);
  EXPECT_EQ(requestsOf(0xC0, 7), 1u) << "the timer's poll does not retry a stall";
  EXPECT_EQ(engine->getSampleRate()->whole, kRate);
  advanceTicks(2);
  EXPECT_EQ(engine->getSampleRate()->whole, 44100u) << "the next poll reads it";
}

struct LimitCase {
  const char* name;
  UInt32 flags;
  // A set, because several formats of a stream share a rate and would otherwise repeat it.
  std::set<UInt32> offered;  // by both streams after the device went to 44100
};

class FormatLimitTest : public StatusPollTest, public testing::WithParamInterface<LimitCase> {};

TEST_P(FormatLimitTest, ANewRateLimitsTheFormatsWithTheRateOnlyFlag) {
  ASSERT_TRUE(start(kClockSources | kPoll | GetParam().flags));
  simulated->responder().setSampleRate(44100);
  advanceTicks(2);
  // Fatal, since the offered rates mean nothing for this test unless the engine has moved to
  // 44100.
  ASSERT_EQ(engine->getSampleRate()->whole, 44100u);
  EXPECT_EQ(offeredRates(output), GetParam().offered);
  EXPECT_EQ(offeredRates(input), GetParam().offered);
}

INSTANTIATE_TEST_SUITE_P(Flags, FormatLimitTest,
                         testing::Values(LimitCase{"RateOnly", kRecoveryDeviceRateOnly, {44100}},
                                         LimitCase{"EveryRate", 0, {44100, 48000}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls the limiting directly, without a poll. At a single rate each qualifying alternate setting
// leaves one format, so the output keeps two and the input one, in the order of the settings.
TEST_F(StatusPollTest, LimitedFormatsAreEveryQualifyingSettingOfTheStreamsInterface) {
  ASSERT_TRUE(start(kClockSources | kPoll | kRecoveryDeviceRateOnly));
  ASSERT_EQ(clk::runAdvancing([&] { return engine->limitAvailableFormats(48000); }),
            kIOReturnSuccess);
  // Interface 1: eight channels of 24 bits and two of 16, one format each.
  ASSERT_EQ(output->getNumAvailableFormats(), 2u);
  EXPECT_EQ(output->getAvailableFormat(0)->format.fNumChannels, 8u);
  // The tag's high byte is the alternate setting and its low byte the interface: 0x0101 is setting
  // 1 of interface 1, 0x0201 setting 2 of it, and 0x0102 setting 1 of interface 2.
  EXPECT_EQ(output->getAvailableFormat(0)->format.fDriverTag, 0x0101u);
  EXPECT_EQ(output->getAvailableFormat(1)->format.fNumChannels, 2u);
  EXPECT_EQ(output->getAvailableFormat(1)->format.fDriverTag, 0x0201u);
  ASSERT_EQ(input->getNumAvailableFormats(), 1u);
  EXPECT_EQ(input->getAvailableFormat(0)->format.fDriverTag, 0x0102u);
}

struct AvailableRateCase {
  UInt32 rate;
  bool available;
};

class AvailableRateTest : public StatusPollTest,
                          public testing::WithParamInterface<AvailableRateCase> {};

TEST_P(AvailableRateTest, ARateMustBeListedAndSupported) {
  ASSERT_TRUE(start(0));
  EXPECT_EQ(engine->isAvailableSampleRate(GetParam().rate), GetParam().available);
}

INSTANTIATE_TEST_SUITE_P(Rates, AvailableRateTest,
                         testing::Values(AvailableRateCase{44100, true},
                                         AvailableRateCase{48000, true},
                                         AvailableRateCase{96000, false},
                                         AvailableRateCase{0, false}));

// The device's settings have 16 or 24 bits, so a list of just 32 matches none and even 48000
// becomes unavailable. A missing list gives the same answer as an unmatched one. Both edits come
// after the start, so the engine has to consult the property at the time of the call.
TEST_F(StatusPollTest, WithoutListedBitResolutionsNoRateIsAvailable) {
  ASSERT_TRUE(start(0));
  OSArray* bits = numbers({32});
  device->setProperty("BitResolutions", bits);
  // setProperty holds its own reference, so the test gives up the one it created.
  bits->release();
  EXPECT_FALSE(engine->isAvailableSampleRate(48000));
  device->removeProperty("BitResolutions");
  EXPECT_FALSE(engine->isAvailableSampleRate(48000));
}

// No tick is advanced, so the requests come from the selection itself. The stall refuses one
// request and the second succeeds, giving a count of 2; the timer's poll gives up after the first
// instead and waits for its next turn.
TEST_F(StatusPollTest, AClockSelectionPollsAtOnceAndTakesTheRateTheDeviceChangedWithIt) {
  ASSERT_TRUE(start(kClockSources | kPoll));
  simulated->responder().setSampleRate(44100);
  simulated->responder().stall(0xC0, 7, 1);
  IOAudioSelectorControl* control = device->getClockSourceControl();
  ASSERT_EQ(clk::runAdvancing([&] { return control->setValue(1); }), kIOReturnSuccess);
  EXPECT_EQ(device->getClockSourceIndex(), 1u);
  EXPECT_EQ(requestsOf(0xC0, 7), 2u) << "the selection's poll retries a stall";
  EXPECT_EQ(engine->getSampleRate()->whole, 44100u);
}

}  // namespace

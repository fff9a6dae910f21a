// The audio family front-end's engine as its device starts it on a
// simulated Audio Class 2.0 device: its description, its mode and the time
// stamps it takes from the device's USB frame clock.
#include <IOKit/IOService.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformClock/RunAdvancing.h>
#include <gtest/gtest.h>
#include <libkern/c++/OSString.h>

#include <optional>
#include <string>

#include "FrontEndDeviceFixture.h"
#include "VelmorUSBAudioRecoveryFlags.h"

namespace {

using frontend_test::FrontEndDeviceTest;

// One start of the device: the flags and product string it is given, and the description and mode
// the engine must then have.
struct StartCase {
  const char* name;
  UInt32 flags;
  std::optional<std::string> product;  // the simulated device's own without one
  const char* description;             // none: not described
  bool outputsFollowInput;
};

class EngineStartTest : public FrontEndDeviceTest, public testing::WithParamInterface<StartCase> {};

TEST_P(EngineStartTest, TheEngineIsDescribedAndTakesItsModeFromTheFlags) {
  const StartCase& c = GetParam();
  // A null pointer leaves the simulated device its own product string, which is a different case
  // from handing it an empty one.
  ASSERT_TRUE(startDevice(c.flags, c.product ? &*c.product : nullptr));
  VelmorUSBAudioEngine2* engine = device->getCurrentAudioEngine();
  ASSERT_NE(engine, nullptr);
  auto* description = OSDynamicCast(OSString, engine->getProperty("IOAudioEngineDescription"));
  // With short names the property has to be absent altogether, so a null description in the case
  // is checked as a missing property and not as empty text.
  if (c.description) {
    ASSERT_NE(description, nullptr);
    EXPECT_STREQ(description->getCStringNoCopy(), c.description);
  } else {
    EXPECT_EQ(description, nullptr);
  }
  EXPECT_EQ(engine->isOutputsFollowInput(), c.outputsFollowInput);
}

// The mode follows from either of two flags, clock sources or input envelope. The short names and
// the one-shot flag leave it off.
INSTANTIATE_TEST_SUITE_P(
    Flags, EngineStartTest,
    testing::Values(
        StartCase{"ProductString", 0, std::nullopt, "Velmor QK20", false},
        StartCase{"Utf8ProductString", 0, "Velmor Studio \u00dc", "Velmor Studio \u00dc", false},
        StartCase{"NoProductString", 0, "", "Velmor Quenhardt USB Audio", false},
        StartCase{"ShortNames", kRecoveryShortNames, std::nullopt, nullptr, false},
        StartCase{"ClockSources", kRecoveryClockSources, std::nullopt, "Velmor QK20", true},
        StartCase{"InputEnvelope", kRecoveryInputEnvelope, std::nullopt, "Velmor QK20", true},
        StartCase{"OneShotAfterWake", kRecoveryOneShotAfterWake, std::nullopt, "Velmor QK20",
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EngineStartOnAnotherProviderTest, Fails) {
  // A bare IOService takes the place of the audio device, so start has to answer false instead of
  // using it as one. No simulated device is involved, hence the plain TEST.
  auto* provider = new IOService;
  ASSERT_TRUE(provider->init());
  auto* engine = new VelmorUSBAudioEngine2;
  ASSERT_TRUE(engine->init(nullptr));
  EXPECT_FALSE(engine->start(provider));
  engine->release();
  provider->release();
}

// frameAhead is counted from the frame current when the test runs. position and units place the
// stamp within that frame: 48 of 192 is a quarter of the way in, 192 of 192 its very end.
struct StampCase {
  const char* name;
  bool wrapped;
  UInt64 frameAhead;
  UInt32 position;
  UInt32 units;
};

class FrameClockStampTest : public FrontEndDeviceTest,
                            public testing::WithParamInterface<StampCase> {};

// Frames ahead of the clock give stamps no "now" could give: each waits,
// parked, until the clock reaches it, and then reaches the family.
TEST_P(FrameClockStampTest, TheFamilysStampIsTheFrameClocksTimeOfThePosition) {
  const StampCase& c = GetParam();
  ASSERT_TRUE(startDevice(0));
  VelmorUSBAudioEngine2* engine = device->getCurrentAudioEngine();
  ASSERT_NE(engine, nullptr);
  // A read of the frame number takes its time on the clock.
  const UInt64 frame =
      platform::clock::runAdvancing([&] { return bus->frameClock().frameNumber(); }) + c.frameAhead;
  // Taken after the frame number was read, because that read itself moves the clock on.
  const UInt64 now = platform::clock::nowNanos();
  const UInt64 expected = device->calcTimeStamp(frame, c.position, c.units);
  // A stamp that is already due would not be parked, and the checks below would then say nothing
  // about waiting.
  ASSERT_GT(expected, now);
  const UInt32 loops = engine->getLoopCount();
  VelmorUSBAudioEngine2Hooks* hooks = engine->streamHooks();
  hooks->takeTimeStamp(c.wrapped, frame, c.position, c.units);
  EXPECT_TRUE(hooks->getFlags() & kVelmorEngineStampParked);
  EXPECT_EQ(engine->getLoopCount(), loops) << "not before its time";
  // Stops 1 ns before the stamp is due. The check that follows must leave it parked, and the one
  // after the last nanosecond must deliver it, which pins the moment exactly.
  platform::clock::advance(expected - 1 - platform::clock::nowNanos());
  hooks->checkAndTakeDelayedTimeStamp();
  EXPECT_EQ(engine->getLoopCount(), loops);
  platform::clock::advance(1);
  hooks->checkAndTakeDelayedTimeStamp();
  EXPECT_FALSE(hooks->getFlags() & kVelmorEngineStampParked);
  EXPECT_EQ(engine->getTimeStamp(), expected);
  // Only a wrapped stamp counts as a loop. The first list's stamp is delivered with its time too
  // but leaves the count as it was.
  EXPECT_EQ(engine->getLoopCount(), loops + (c.wrapped ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Stamps, FrameClockStampTest,
                         testing::Values(StampCase{"WrapInsideAFrame", true, 1000, 48, 192},
                                         StampCase{"WrapAtAFramesEnd", true, 20, 192, 192},
                                         StampCase{"FirstListWithoutWrap", false, 500, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The stop lets the output lists in flight drain: up to two waits of four
// 20 ms lists.
constexpr UInt64 kDrainMs = 2 * 4 * 20;

// waitMs is how long the call itself must block, muteMs how long the mute lasts from the call.
// They differ without the one-shot flag: the call need not wait at all, yet the mute still covers
// 150 ms.
struct OneShotCase {
  const char* name;
  UInt32 flags;
  UInt64 waitMs;  // the run and the hold
  UInt64 muteMs;  // from the start
};

class OneShotTest : public FrontEndDeviceTest, public testing::WithParamInterface<OneShotCase> {};

// Without the one-shot flag there is no lock to wait on.
TEST_P(OneShotTest, TheStreamsRunThenHoldOnTheClockMutedThroughout) {
  const OneShotCase& c = GetParam();
  ASSERT_TRUE(startDevice(c.flags));
  VelmorUSBAudioEngine2* engine = device->getCurrentAudioEngine();
  ASSERT_NE(engine, nullptr);
  const UInt64 before = platform::clock::nowNanos();
  const IOReturn result =
      platform::clock::runAdvancing([&] { return engine->startAudioEngineOneShot(100, 50); });
  EXPECT_EQ(result, kIOReturnSuccess);
  const UInt64 elapsedMs = (platform::clock::nowNanos() - before) / 1'000'000;
  EXPECT_GE(elapsedMs, c.waitMs);
  // The upper bound leaves room for the drain and 10 ms of slack: with the one-shot flag alone the
  // call must end within 150 + 160 + 10 = 320 ms.
  EXPECT_LT(elapsedMs, c.waitMs + kDrainMs + 10);
  const UInt64 muteEnd = before + c.muteMs * 1'000'000;
  // The drain may already have carried the clock past the end of the mute. The muted state is
  // checked only if that end is still more than 1 ms away; the guard also keeps the unsigned
  // subtraction below from wrapping.
  if (platform::clock::nowNanos() + 1'000'000 < muteEnd) {
    platform::clock::advance(muteEnd - 1'000'000 - platform::clock::nowNanos());
    EXPECT_TRUE(engine->isMuted());
  }
  if (platform::clock::nowNanos() < muteEnd + 1'000'000) {
    platform::clock::advance(muteEnd + 1'000'000 - platform::clock::nowNanos());
  }
  EXPECT_FALSE(engine->isMuted()) << "the mute lasts the run and the hold";
  EXPECT_NE(engine->getState(), kIOAudioEngineRunning) << "a stopped engine stays stopped";
}

// When the outputs follow the input, the run is 80 ms longer: 100 + 80 + 50 = 230 ms, for the wait
// and the mute alike.
INSTANTIATE_TEST_SUITE_P(
    Flags, OneShotTest,
    testing::Values(OneShotCase{"NoLock", 0, 0, 150},
                    OneShotCase{"RunAndHold", kRecoveryOneShotAfterWake, 150, 150},
                    OneShotCase{"OutputsFollowInput",
                                kRecoveryOneShotAfterWake | kRecoveryClockSources, 230, 230}),
    [](const auto& info) { return std::string(info.param.name); });

// The one-shot after a wake runs 800 ms and holds 800 ms, so the power change must take at least
// 1600 ms with the flag set.
struct WakeCase {
  const char* name;
  UInt32 flags;
  UInt64 wakeMs;  // at least this long on the clock
};

class WakeOneShotTest : public FrontEndDeviceTest, public testing::WithParamInterface<WakeCase> {};

TEST_P(WakeOneShotTest, WakeRunsTheOneShotOnlyWithItsFlag) {
  const WakeCase& c = GetParam();
  ASSERT_TRUE(startDevice(c.flags));
  VelmorUSBAudioEngine2* engine = device->getCurrentAudioEngine();
  ASSERT_NE(engine, nullptr);
  // On the moving clock: the change enters the work loop, which a timer
  // tick may hold while it waits on the clock.
  ASSERT_EQ(platform::clock::runAdvancing(
                [&] { return device->setPowerState(kIOAudioDeviceSleep, device); }),
            kIOReturnSuccess);
  // Measured from here so that the time spent going to sleep does not count towards the wake.
  const UInt64 before = platform::clock::nowNanos();
  EXPECT_EQ(platform::clock::runAdvancing(
                [&] { return device->setPowerState(kIOAudioDeviceActive, device); }),
            kIOReturnSuccess);
  const UInt64 elapsedMs = (platform::clock::nowNanos() - before) / 1'000'000;
  EXPECT_GE(elapsedMs, c.wakeMs);
  EXPECT_LT(elapsedMs, c.wakeMs + kDrainMs + 20);
  // Just 10 ms short of two seconds after the wake returned. A two-second mute begun ahead of the
  // 1600 ms one-shot would have ended long before this point, so the check shows that the mute
  // starts after it.
  platform::clock::advance(1'990'000'000);
  EXPECT_TRUE(engine->isMuted()) << "the wake's mute follows the one-shot";
}

INSTANTIATE_TEST_SUITE_P(Flags, WakeOneShotTest,
                         testing::Values(WakeCase{"Without", 0, 0},
                                         WakeCase{"RunAndHold800", kRecoveryOneShotAfterWake,
                                                  1600}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

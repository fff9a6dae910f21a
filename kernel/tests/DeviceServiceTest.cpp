// The status interrupt, the service timer and power.
#include <PlatformClock/PlatformClock.h>
#include <PlatformKernel/FaultInjection.h>
#include <PlatformKernel/PowerManagement.h>
#include <VelmorDeviceIds.h>
#include <libkern/c++/OSNumber.h>
#include <mach/message.h>

#include <algorithm>
#include <memory>

#include "KextHarness.h"

namespace clk = platform::clock;
namespace faults = platform::kernel::faults;
using kext_test::DriverTest;

namespace {

// The service timer's period in virtual nanoseconds, 128 ms. The tests wait in multiples of it, so
// changing the driver's period means changing this value along with the tick counts that lean on
// it.
constexpr uint64_t kTick = 128'000'000;

// Begins with one read queued on interrupt endpoint 0x83 and the engine events marked after
// start-up. What engineEvents() returns later is therefore caused by the test itself, not by
// plugging the device.
class StatusTest : public kext_test::QK20DriverTest {
 protected:
  void SetUp() override {
    QK20DriverTest::SetUp();
    // A fatal assertion inside the base SetUp() leaves just that function. Without this check the
    // lines below would go on with a fixture that was not set up.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(kext_test::advanceUntil([&] { return simulated->queuedTransfers(0x83) == 1; }));
    markEngineEvents(simulated, driver);
  }
  // Sends the status message and waits until the read is armed again.
  bool send(uint8_t code) {
    // The first byte is the code. The five others are the same for every code, so a difference
    // between two cases can come from that byte alone.
    simulated->sendStatus(0x83, {code, 0x55, 0x55, 0x55, 0x55, 0x55});
    // Callers look at properties, events and notifications right after this returns. They rely on
    // the handler having done its work by the time the next read is queued.
    return kext_test::advanceUntil([&] { return simulated->queuedTransfers(0x83) == 1; });
  }
};

// The two lists are compared whole and in order, so an empty one demands that nothing of that kind
// happens. A notification pair holds the two arguments of sendNotificationK2U: the kind of
// message, then its value.
struct CodeCase {
  const char* name;
  uint8_t code;
  std::vector<std::string> engineEvents;
  bool readsChannelNames;
  std::vector<std::pair<UInt32, UInt32>> notifications;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CodeCase. A failing case then prints its name instead of the bytes of the struct.
void PrintTo(const CodeCase& c, std::ostream* os) {
  *os << c.name;
}

class StatusCodeTest : public StatusTest, public testing::WithParamInterface<CodeCase> {};

// The rate, the clock index and the clock names are changed before every code, not just the value
// the code is about. A handler that touches more than its own part then shows up as an extra
// engine event or a different notification.
TEST_P(StatusCodeTest, DispatchesTheCodeAndReArmsTheRead) {
  kext_test::NotificationPort port(driver);
  simulated->responder().setSampleRate(96000);
  simulated->responder().setClockSourceIndex(2);
  simulated->responder().setClockSourceNames({"Internal", "ADAT", "Word Clock", "S/PDIF"});
  ASSERT_TRUE(send(GetParam().code));
  EXPECT_EQ(engineEvents(), GetParam().engineEvents);
  // Compares two booleans: the log must hold vendor request 6 exactly when the case expects it.
  // For ChannelNames the right side is !true, so empty() has to be false.
  EXPECT_EQ(kext_test::requestsOf(*simulated, 0xC0, 6).empty(), !GetParam().readsChannelNames);
  EXPECT_EQ(port.take(), GetParam().notifications);
}

// The ClockSource row expects 48000 although the device already answers 96000: code 4 passes on
// the rate in use and does not fetch a new one. Code 7 does fetch it, so its row has 96000 in both
// the engine event and the notification. The two unknown codes do nothing, yet send() still
// requires the read to be armed again after them.
INSTANTIATE_TEST_SUITE_P(
    Codes, StatusCodeTest,
    testing::Values(CodeCase{"ClockSourceNames", 3, {}, false, {{1, 0}}},
                    CodeCase{"ClockSource", 4, {}, false, {{1, 48000}}},
                    CodeCase{"Unknown5", 5, {}, false, {}},
                    CodeCase{"ChannelNames", 6, {}, true, {{1, 0}}},
                    CodeCase{"SampleRate", 7, {"rateChange 96000"}, false, {{1, 96000}}},
                    CodeCase{"SampleLatency", 12, {}, false, {{1, 0}}},
                    CodeCase{"Unknown0", 0, {}, false, {}}),
    [](const testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

// The make_unique and reset() pair registers a port and destroys it at once, before the second
// port exists. That order puts the dead port in the earlier slot, which is what the test needs.
TEST_F(StatusTest, APortWhoseReceiverIsGoneDoesNotSilenceTheLaterOnes) {
  // The slot of a port whose task has gone stays taken; the send to it
  // fails, and the port after it still gets the message.
  std::make_unique<kext_test::NotificationPort>(driver).reset();
  kext_test::NotificationPort later(driver);
  simulated->responder().setSampleRate(96000);
  ASSERT_TRUE(send(7));
  EXPECT_EQ(engineEvents(), std::vector<std::string>{"rateChange 96000"});
  EXPECT_EQ(later.take(), (std::vector<std::pair<UInt32, UInt32>>{{1, 96000}}));
  // The answer carries the dead port's error even though the message reached the other port, as
  // the next check shows. A caller can't take this error to mean that nobody was told.
  EXPECT_EQ(driver->sendNotificationK2U(1, 0), MACH_SEND_INVALID_DEST);
  EXPECT_EQ(later.take(), (std::vector<std::pair<UInt32, UInt32>>{{1, 0}}));
}

// The order of the two codes matters. Code 3 first publishes four names, which makes index 3 the
// last valid one; code 4 then checks the device's index against that list. Index 9 lies outside
// it, so the property keeps its 3.
TEST_F(StatusTest, HandlersPublishWhatTheDeviceNowReports) {
  simulated->responder().setClockSourceNames({"Internal", "ADAT", "Word Clock", "S/PDIF"});
  ASSERT_TRUE(send(3));
  EXPECT_EQ(kext_test::stringArrayProperty(driver, "clock source names"),
            (std::vector<std::string>{"Internal", "ADAT", "Word Clock", "S/PDIF"}));
  simulated->responder().setClockSourceIndex(3);
  ASSERT_TRUE(send(4));
  EXPECT_EQ(OSDynamicCast(OSNumber, driver->getProperty("clock source"))->unsigned32BitValue(), 3u);
  // An index the names do not have is not taken.
  simulated->responder().setClockSourceIndex(9);
  ASSERT_TRUE(send(4));
  EXPECT_EQ(OSDynamicCast(OSNumber, driver->getProperty("clock source"))->unsigned32BitValue(), 3u);
}

TEST_F(StatusTest, ARunningEngineIsRestartedAroundTheChange) {
  ASSERT_EQ(kext_test::startHardware(driver), kIOReturnSuccess);
  // Marks again because SetUp() did so before the hardware was started. Otherwise the list
  // compared below would begin with this start's own engineStart.
  markEngineEvents(simulated, driver);
  simulated->responder().setSampleRate(44100);
  ASSERT_TRUE(send(7));
  // An idle engine answers the same code with rateChange alone. Here the rate has to change
  // between the stop and the start, so that the streams do not run across it.
  EXPECT_EQ(engineEvents(),
            (std::vector<std::string>{"engineStop", "rateChange 44100", "engineStart"}));
  kext_test::stopHardware(driver);
}

TEST_F(StatusTest, AStalledStatusPipeIsClearedAndTheReadGoesOn) {
  // Empties the request log, so that the count of clear requests below covers this stall alone.
  simulated->responder().clearLog();
  markEngineEvents(simulated, driver);
  simulated->haltEndpoint(0x83);
  // Waits for both conditions, since lifting the halt and queuing the next read are separate steps
  // and the pipe is of use only after the second.
  ASSERT_TRUE(kext_test::advanceUntil(
      [&] { return !simulated->isHalted(0x83) && simulated->queuedTransfers(0x83) == 1; }));
  // Request type 0x02 is a standard request addressed to an endpoint. Its wIndex carries the
  // endpoint address with the direction bit 0x80, so 0x83 names IN endpoint 3.
  const auto clears = kext_test::requestsOf(*simulated, 0x02, kIOUSBDeviceRequestClearFeature);
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].setup.wValue, kIOUSBEndpointFeatureSelectorStall);
  EXPECT_EQ(clears[0].setup.wIndex, 0x83);
  simulated->responder().setSampleRate(96000);
  ASSERT_TRUE(send(7));
  EXPECT_EQ(engineEvents(), std::vector<std::string>{"rateChange 96000"});
}

TEST_F(StatusTest, AReadThatCannotBeArmedAgainIsNotRetried) {
  // The read queued in SetUp() is already past this point. The next pipe transfer, and so the one
  // that fails, is the attempt to arm the read again after the message below.
  faults::failNext(faults::Kind::PipeIO);
  simulated->responder().setSampleRate(96000);
  // The helper send() can't be used here: it waits for a queued read, and none comes back. The
  // test waits for the rate change instead, which proves that the message itself was still
  // handled.
  simulated->sendStatus(0x83, {7, 0, 0, 0, 0, 0});
  ASSERT_TRUE(kext_test::advanceUntil(
      [&] { return engineEvents() == std::vector<std::string>{"rateChange 96000"}; }));
  clk::advance(kTick);
  EXPECT_EQ(simulated->queuedTransfers(0x83), 0u);
  // Code 6 would make the driver ask for the channel names with vendor request 6. That no such
  // request is logged shows that this message reached no handler.
  simulated->sendStatus(0x83, {6, 0, 0, 0, 0, 0});
  clk::advance(kTick);
  EXPECT_TRUE(kext_test::requestsOf(*simulated, 0xC0, 6).empty());
}

// Both devices send code 5, which has no effect of its own, so the test is about the status calls
// and the references they hold rather than about what a handler does.
TEST_F(StatusTest, StopGivesBackTheRetainOfAPendingStatusCall) {
  auto second = kext_test::makeQK20();
  IOUSBHostDevice* other = plug(second);
  ASSERT_NE(driverOf(other), nullptr);
  ASSERT_TRUE(kext_test::advanceUntil([&] { return second->queuedTransfers(0x83) == 1; }));
  // The first device's status call waits for its work loop, so the second
  // device's call stays pending behind it on the thread-call thread.
  IOWorkLoop* loop = driver->getWorkLoop();
  // With the gate held, the first device's status call can't finish and keeps the thread-call
  // thread busy. The gate must be closed before the first message is sent, or that call might be
  // over before the second arrives.
  kext_test::runAdvancing([&] { loop->closeGate(); });
  simulated->sendStatus(0x83, {5, 0, 0, 0, 0, 0});
  // These 10 microseconds let the first device's call reach the thread before the second device
  // sends. In the other order the wrong call would be the one left pending.
  clk::advance(10'000);
  second->sendStatus(0x83, {5, 0, 0, 0, 0, 0});
  clk::advance(10'000);
  // Its stop cancels the pending call; the retain the call held is given
  // back, so the driver is freed (LeakSanitizer checks it is).
  unplug(other);
  // The fixture's list still holds the pointer after unplug(). It is taken out by hand so that the
  // list does not go on naming a device that is gone.
  plugged.erase(std::find(plugged.begin(), plugged.end(), other));
  // Opened only after the second device is unplugged, so its call is pending for the whole of the
  // stop. The first call then runs to its end and arms its read again.
  loop->openGate();
  EXPECT_TRUE(kext_test::advanceUntil([&] { return simulated->queuedTransfers(0x83) == 1; }));
}

class TimerTest : public DriverTest {
 protected:
  // The personality has to be added before the plug, because matching against it happens then. The
  // result is null when no driver came up, so callers assert on it before they use the members.
  VelmorUSBAudioDevice3* plugQK10(UInt32 flags) {
    addPersonality(velmor_ids::kQK10ProductId, flags);
    simulated = kext_test::makeQK10();
    device = plug(simulated);
    driver = device ? driverOf(device) : nullptr;
    return driver;
  }
  // Returns the virtual time of each vendor request 7 in the log, oldest first. Clearing the log
  // before a measurement keeps earlier polls out of the intervals.
  std::vector<uint64_t> pollTimes() const {
    std::vector<uint64_t> times;
    for (const sim::RequestRecord& record : kext_test::requestsOf(*simulated, 0xC0, 7)) {
      times.push_back(record.time);
    }
    return times;
  }

  std::shared_ptr<sim::SimulatedUsbDevice> simulated;
  IOUSBHostDevice* device = nullptr;
  VelmorUSBAudioDevice3* driver = nullptr;
};

// The flags are those of the personality. Polling needs 0x40 and 0x80 together, so the rows try
// each bit alone and then their sum, 0xC0.
struct PollCase {
  const char* name;
  UInt32 flags;
  bool polls;
};
void PrintTo(const PollCase& c, std::ostream* os) {
  *os << c.name;
}

class PollTest : public TimerTest, public testing::WithParamInterface<PollCase> {};

TEST_P(PollTest, PollsEverySecondTickOnlyWithBothBits) {
  ASSERT_NE(plugQK10(GetParam().flags), nullptr);
  simulated->responder().clearLog();
  clk::advance(10 * kTick);
  const std::vector<uint64_t> times = pollTimes();
  if (!GetParam().polls) {
    EXPECT_TRUE(times.empty());
    // Request 4 belongs to the same check as request 7. Both have to be absent, or half of the
    // poll would still be running.
    EXPECT_TRUE(kext_test::requestsOf(*simulated, 0xC0, 4).empty());
    return;
  }
  // Ten periods with a poll on every second tick make five polls.
  ASSERT_EQ(times.size(), 5u);
  for (size_t i = 1; i < times.size(); ++i) {
    // Two 128 ms periods, each begun after the frame-edge wait of its tick.
    EXPECT_GE(times[i] - times[i - 1], 2 * kTick);
    // The bound is 256 ms plus 2.2 ms, which leaves 1.1 ms for the frame-edge wait of each of the
    // two ticks.
    EXPECT_LE(times[i] - times[i - 1], 2 * kTick + 2'200'000);
  }
}

INSTANTIATE_TEST_SUITE_P(Flags, PollTest,
                         testing::Values(PollCase{"Only0x40", 0x40, false},
                                         PollCase{"Only0x80", 0x80, false},
                                         PollCase{"Both", 0xC0, true}),
                         [](const testing::TestParamInfo<PollCase>& info) {
                           return info.param.name;
                         });

TEST_F(TimerTest, AFrameClockFailureShortensTheNextTickTo16Milliseconds) {
  ASSERT_NE(plugQK10(0xC0), nullptr);
  // The failure is brought about by time: a frame-number read that takes 11 microseconds makes the
  // driver's frame clock measurement fail.
  bus->frameClock().setReadDelayNanos(11'000);
  // Four long periods give the timer room to finish the 128 ms wait already under way and change
  // to the short one. The log is cleared afterwards, so the intervals measured are short ones.
  clk::advance(4 * kTick);
  simulated->responder().clearLog();
  clk::advance(kTick);
  std::vector<uint64_t> times = pollTimes();
  // Polls at most 50 ms apart leave at least two in these 128 ms, enough to measure one interval.
  ASSERT_GE(times.size(), 2u);
  for (size_t i = 1; i < times.size(); ++i) {
    // Two 16 ms periods plus the failing reads of each tick.
    EXPECT_GE(times[i] - times[i - 1], 32'000'000u);
    EXPECT_LE(times[i] - times[i - 1], 50'000'000u);
  }
  // Reads that succeed again bring the 128 ms period back.
  bus->frameClock().setReadDelayNanos(sim::FrameClock::kDefaultReadNanos);
  clk::advance(kTick);
  simulated->responder().clearLog();
  clk::advance(6 * kTick);
  times = pollTimes();
  ASSERT_GE(times.size(), 2u);
  // Just the last interval is checked. An earlier one may still contain a 16 ms period from before
  // the reads succeeded again.
  EXPECT_GE(times.back() - times[times.size() - 2], 2 * kTick);
}

TEST_F(TimerTest, TheStatusCheckFollowsTheDevicesRateAndClock) {
  // The bits in 0xC0 switch the poll on, and 0x8 makes the driver read the clock names that the
  // index is checked against.
  ASSERT_NE(plugQK10(0xC0 | 0x8 | 0x100), nullptr);
  kext_test::NotificationPort port(driver);
  markEngineEvents(simulated, driver);
  simulated->responder().setSampleRate(44100);
  simulated->responder().setClockSourceIndex(0);
  // The poll falls on the second tick. The extra 5 ms cover the frame-edge waits and the work of
  // the change itself.
  clk::advance(2 * kTick + 5'000'000);
  VelmorUSBAudioEngine3* engine = engineOf(driver);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->getSampleRate()->whole, 44100u);
  // The buffer holds 400 ms of audio at the current rate: 44100 * 0.4 = 17640 frames. It has to
  // follow the rate, or the time between two wraps would no longer be 400 ms.
  EXPECT_EQ(kext_test::numberProperty(engine, "IOAudioEngineNumSampleFramesPerBuffer"), 17640);
  // Only the new rate's formats are left.
  for (OSArray* streams : {engine->getInputStreams(), engine->getOutputStreams()}) {
    auto* stream = static_cast<VelmorUSBAudioStream3*>(streams->getObject(0));
    EXPECT_EQ(stream->getCurrentRate(), 44100u);
    auto* formats = OSDynamicCast(OSArray, stream->getProperty("IOAudioStreamAvailableFormats"));
    ASSERT_NE(formats, nullptr);
    for (unsigned int i = 0; i < formats->getCount(); ++i) {
      auto* format = static_cast<OSDictionary*>(formats->getObject(i));
      // The lowest and the highest rate of each format must both be 44100, so a format covering a
      // range that merely includes it fails too.
      for (const char* key : {"IOAudioStreamMinimumSampleRate", "IOAudioStreamMaximumSampleRate"}) {
        auto* rate = OSDynamicCast(OSDictionary, format->getObject(key));
        auto* whole = rate
                          ? OSDynamicCast(OSNumber, rate->getObject("IOAudioSampleRateWholeNumber"))
                          : nullptr;
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->unsigned32BitValue(), 44100u);
      }
    }
  }
  EXPECT_EQ(OSDynamicCast(OSNumber, driver->getProperty("clock source"))->unsigned32BitValue(), 0u);
  // The rate and the clock changed in the same poll, and the listener is told once.
  EXPECT_EQ(port.take(), (std::vector<std::pair<UInt32, UInt32>>{{1, 44100}}));
  // Nothing changed: nothing is done.
  markEngineEvents(simulated, driver);
  // Four periods contain two more polls. The device gives the same answers to both, so a driver
  // that acted without comparing would be caught here.
  clk::advance(4 * kTick);
  EXPECT_TRUE(engineEvents().empty());
  EXPECT_TRUE(port.take().empty());
}

TEST_F(TimerTest, AClockIndexThatCannotBeTakenDoesNotRestartTheEngine) {
  ASSERT_NE(plugQK10(0xC0 | 0x8), nullptr);
  kext_test::NotificationPort port(driver);
  ASSERT_EQ(kext_test::startHardware(driver), kIOReturnSuccess);
  markEngineEvents(simulated, driver);
  // The QK10 has two clock names, so its valid indices are 0 and 1, and both of these are out of
  // range. They differ from the stored 1 at every poll, so comparing the raw answer with the
  // stored value would restart the running engine again and again.
  for (uint8_t index : {255, 7}) {
    simulated->responder().setClockSourceIndex(index);
    clk::advance(4 * kTick);
    EXPECT_TRUE(engineEvents().empty()) << int(index);
    EXPECT_TRUE(port.take().empty()) << int(index);
  }
  EXPECT_EQ(OSDynamicCast(OSNumber, driver->getProperty("clock source"))->unsigned32BitValue(), 1u);
  kext_test::stopHardware(driver);
}

TEST_F(TimerTest, AStreamErrorRestartsARunningEngineOnTheEighthTick) {
  ASSERT_NE(plugQK10(0), nullptr);
  kext_test::NotificationPort port(driver);
  // The first tick ran at start; the eighth comes seven periods later.
  ASSERT_EQ(kext_test::startHardware(driver), kIOReturnSuccess);
  markEngineEvents(simulated, driver);
  driver->setStreamError();
  // Six and a half periods are 832 ms, and the eighth tick is due after seven, at 896 ms. One more
  // period reaches 960 ms. The half period on either side absorbs the small delays of the ticks.
  clk::advance(6 * kTick + kTick / 2);
  EXPECT_TRUE(engineEvents().empty());
  clk::advance(kTick);
  EXPECT_EQ(engineEvents(), (std::vector<std::string>{"engineStop", "engineStart"}));
  // Kind 2 tells the listener whether streaming runs: 1 for running, 0 for stopped, as the power
  // tests below show.
  EXPECT_EQ(port.take(), (std::vector<std::pair<UInt32, UInt32>>{{2, 1}}));
  // Acted on once: the bit is cleared.
  clk::advance(16 * kTick);
  EXPECT_EQ(engineEvents().size(), 2u);
  kext_test::stopHardware(driver);
}

// Holding the lock word as the user side does makes the restart fail halfway: the engine stops but
// can't start. The error has to stay pending, because the next check, eight ticks later, is what
// brings the streams back.
TEST_F(TimerTest, ARestartRefusedByAHeldLockWordIsTriedAgainAtTheNextCheck) {
  ASSERT_NE(plugQK10(0), nullptr);
  kext_test::NotificationPort port(driver);
  ASSERT_EQ(kext_test::startHardware(driver), kIOReturnSuccess);
  USDStatusBlock* block = kext_test::statusBlockOf(driver);
  markEngineEvents(simulated, driver);
  driver->setStreamError();
  // An atomic store, because the driver works on the same word from its own thread.
  __atomic_store_n(&block->spinLock, kUSDLockUser, __ATOMIC_SEQ_CST);
  clk::advance(7 * kTick + kTick / 2);
  EXPECT_EQ(engineEvents(), std::vector<std::string>{"engineStop"});
  // No message yet: the listener hears of a restart once it has succeeded.
  EXPECT_TRUE(port.take().empty());
  __atomic_store_n(&block->spinLock, kUSDLockFree, __ATOMIC_SEQ_CST);
  markEngineEvents(simulated, driver);
  clk::advance(8 * kTick);
  // The second attempt goes through the full sequence, so engineStop is recorded again although
  // the streams were already down.
  EXPECT_EQ(engineEvents(), (std::vector<std::string>{"engineStop", "engineStart"}));
  EXPECT_EQ(port.take(), (std::vector<std::pair<UInt32, UInt32>>{{2, 1}}));
  kext_test::stopHardware(driver);
}

TEST_F(TimerTest, AStreamErrorWithoutRunningHardwareIsOnlyCleared) {
  ASSERT_NE(plugQK10(0), nullptr);
  markEngineEvents(simulated, driver);
  driver->setStreamError();
  // Long enough to include an eighth tick, where the error is dropped because no hardware runs.
  clk::advance(8 * kTick);
  EXPECT_TRUE(engineEvents().empty());
  ASSERT_EQ(kext_test::startHardware(driver), kIOReturnSuccess);
  // Nine periods contain at least one further check. Had the bit survived, a stop and a second
  // start would follow the client's own engineStart.
  clk::advance(9 * kTick);
  EXPECT_EQ(engineEvents(), std::vector<std::string>{"engineStart"});
  kext_test::stopHardware(driver);
}

using PowerTest = kext_test::QK20DriverTest;

TEST_F(PowerTest, TheFirstPowerStateCallAfterStartDoesNothing) {
  // Lets the power manager's outstanding calls arrive before the events are marked. A late one
  // would otherwise be counted against the test.
  kext_test::runAdvancing([] { platform::kernel::power::settle(); });
  kext_test::NotificationPort port(driver);
  markEngineEvents(simulated, driver);
  // The power manager's first call arrived during start: it changed nothing.
  // A second "on" while idle changes nothing either.
  kext_test::runAdvancing([&] { driver->setPowerState(1, driver); });
  EXPECT_TRUE(engineEvents().empty());
  EXPECT_TRUE(port.take().empty());
}

TEST_F(PowerTest, SleepWhileActiveStopsAndWakeRestartsWithTheOneShot) {
  kext_test::runAdvancing([] { platform::kernel::power::settle(); });
  kext_test::NotificationPort port(driver);
  ASSERT_EQ(kext_test::startHardware(driver), kIOReturnSuccess);
  markEngineEvents(simulated, driver);
  systemSleep();
  // The client has not asked for a stop; the sleep does it. The driver must remember that the
  // hardware was active in order to start it again at the wake.
  EXPECT_EQ(engineEvents(), std::vector<std::string>{"engineStop"});
  EXPECT_EQ(port.take(), (std::vector<std::pair<UInt32, UInt32>>{{2, 0}}));
  // Asleep, the timer does not tick.
  const size_t requests = simulated->responder().log().size();
  clk::advance(10 * kTick);
  // The whole log is compared by size, so a request of whatever kind in these ten periods fails
  // the test.
  EXPECT_EQ(simulated->responder().log().size(), requests);

  systemWake();
  // The one-shot start runs the streams once before the client's start.
  EXPECT_EQ(engineEvents(),
            (std::vector<std::string>{"engineStop", "engineStart", "engineStop", "engineStart"}));
  // The streams started twice during the wake, but there is one message. The one-shot run is not
  // announced, just the client's streams coming back.
  EXPECT_EQ(port.take(), (std::vector<std::pair<UInt32, UInt32>>{{2, 1}}));
  kext_test::stopHardware(driver);
}

// A client's start or stop while the device sleeps is remembered, not
// acted on, and the wake then comes up as that client left it.
TEST_F(PowerTest, AStopWhileAsleepWakesIdleWithTheTimerTickingAndTheNextStartRuns) {
  kext_test::runAdvancing([] { platform::kernel::power::settle(); });
  kext_test::NotificationPort port(driver);
  ASSERT_EQ(kext_test::startHardware(driver), kIOReturnSuccess);
  systemSleep();
  markEngineEvents(simulated, driver);
  // The sleep has already stopped the streams, so this call leaves no engine event. It still has
  // to be recorded, since it decides that the wake below does not start them for the client.
  kext_test::stopHardware(driver);
  EXPECT_TRUE(engineEvents().empty());
  systemWake();
  // Only the one-shot start runs: nobody wants the streams.
  EXPECT_EQ(engineEvents(), (std::vector<std::string>{"engineStart", "engineStop"}));
  // This zero comes from the sleep, because the port was not emptied before. Neither the client's
  // stop nor the one-shot run at the wake added a message.
  EXPECT_EQ(port.take(), (std::vector<std::pair<UInt32, UInt32>>{{2, 0}}));
  ASSERT_EQ(kext_test::startHardware(driver), kIOReturnSuccess);
  // The events are counted from the mark made during sleep, so the one-shot pair is still at the
  // front and the client's start is the third entry.
  EXPECT_EQ(engineEvents(), (std::vector<std::string>{"engineStart", "engineStop", "engineStart"}));
  // The plug-in heard that streaming stopped: this start tells it that it
  // runs again, once.
  EXPECT_EQ(port.take(), (std::vector<std::pair<UInt32, UInt32>>{{2, 1}}));
  kext_test::stopHardware(driver);
  ASSERT_EQ(kext_test::startHardware(driver), kIOReturnSuccess);
  // A plain stop and start while awake sends nothing. The previous start was announced because a
  // sleep had reported the streams as stopped.
  EXPECT_TRUE(port.take().empty());
  // The timer ticks again: its error check restarts the streams.
  markEngineEvents(simulated, driver);
  driver->setStreamError();
  // Nine periods always contain an eighth tick, wherever the count stood when the error was set.
  clk::advance(9 * kTick);
  EXPECT_EQ(engineEvents(), (std::vector<std::string>{"engineStop", "engineStart"}));
  kext_test::stopHardware(driver);
}

TEST_F(PowerTest, AStartWhileAsleepIsAppliedAtTheWake) {
  kext_test::runAdvancing([] { platform::kernel::power::settle(); });
  kext_test::NotificationPort port(driver);
  systemSleep();
  markEngineEvents(simulated, driver);
  // The call succeeds although nothing runs yet. To the client the start is accepted, and the
  // driver owes it the streams once the device is awake.
  ASSERT_EQ(kext_test::startHardware(driver), kIOReturnSuccess);
  EXPECT_TRUE(engineEvents().empty()) << "asleep, nothing starts";
  systemWake();
  EXPECT_EQ(engineEvents(), (std::vector<std::string>{"engineStart", "engineStop", "engineStart"}));
  EXPECT_EQ(port.take(), (std::vector<std::pair<UInt32, UInt32>>{{2, 1}}));
  // The streams run: the engine has lists in flight.
  clk::advance(10 * kTick);
  EXPECT_GT(simulated->isochronous().scheduledLists(kext_test::kAudioIn), 0u);
  kext_test::stopHardware(driver);
  // Looks at the last entry alone, because the list still holds the three events of the wake.
  EXPECT_EQ(engineEvents().back(), "engineStop");
}

TEST_F(PowerTest, WakingWithoutAClientLeavesTheDeviceIdle) {
  kext_test::runAdvancing([] { platform::kernel::power::settle(); });
  kext_test::NotificationPort port(driver);
  markEngineEvents(simulated, driver);
  systemSleep();
  systemWake();
  EXPECT_EQ(engineEvents(), (std::vector<std::string>{"engineStart", "engineStop"}));
  // Without a client neither the sleep nor the wake changes what a listener was told, so the whole
  // cycle is silent even though the one-shot ran the streams.
  EXPECT_TRUE(port.take().empty());
}

}  // namespace

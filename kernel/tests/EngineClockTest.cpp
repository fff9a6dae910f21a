// Engine start and stop, the time stamps of the input ring's wraps and the
// one-shot start, all on virtual time.
#include <PlatformClock/PlatformClock.h>
#include <PlatformKernel/FaultInjection.h>
#include <PlatformKernel/KernelLog.h>
#include <VelmorDeviceIds.h>

#include <atomic>
#include <thread>

#include "KextHarness.h"
#include "USDStatusBlock.h"
#include "sim/IsochronousEndpoints.h"

namespace clk = platform::clock;
namespace faults = platform::kernel::faults;
using kext_test::DriverTest;
using kext_test::kAudioIn;
using kext_test::kAudioOut;

namespace {

// One millisecond in nanoseconds, which is also the length of one frame in these tests: a
// difference in frame numbers times this value gives a difference in host time.
constexpr UInt64 kMs = 1'000'000;

// Calls the engine directly instead of going through the driver's hardware start, so that a test
// can choose the frame numbers and the moment of each call.
class EngineClockTest : public DriverTest {
 protected:
  // The QK10 personality without flags, or with the given ones.
  bool plugQK10(UInt32 flags) {
    // The flags take effect at matching, so this precedes the plug. When the result is false the
    // engine pointer is null, and tests assert on it before going on.
    addPersonality(velmor_ids::kQK10ProductId, flags);
    simulated = kext_test::makeQK10();
    host = plug(simulated);
    driver = host ? driverOf(host) : nullptr;
    engine = engineOf(driver);
    return engine != nullptr;
  }
  USDStatusBlock* statusBlock() const { return kext_test::statusBlockOf(driver); }
  // A frame-number read takes virtual time.
  UInt64 currentFrame() const {
    UInt64 frame = 0;
    kext_test::runAdvancing([&] { frame = host->getFrameNumber(); }, 1000);
    return frame;
  }
  std::vector<std::string> timeLines() const {
    std::vector<std::string> lines;
    // Keeps the lines that begin with the time-stamp marker; rfind with position 0 is a test for a
    // prefix. Other kernel messages may lie between them.
    for (const std::string& line : platform::kernel::logLines()) {
      if (line.rfind("[* T ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  std::shared_ptr<sim::SimulatedUsbDevice> simulated;
  IOUSBHostDevice* host = nullptr;
  VelmorUSBAudioDevice3* driver = nullptr;
  VelmorUSBAudioEngine3* engine = nullptr;
};

// Both ends of the window belong to it: 396 and 404 stay silent, while 395 and 405 are logged. The
// frame number grows from one round to the next, so each interval is counted from the wrap just
// before it.
TEST_F(EngineClockTest, AWrapIsLoggedOutsideTheWindowFrom396To404Milliseconds) {
  ASSERT_TRUE(plugQK10(0));
  const UInt64 frame = currentFrame();
  platform::kernel::clearLog();
  // The first wrap after a start has nothing to compare with.
  engine->takeTimeStamp(true, frame, 0, 0);
  // Having no earlier wrap does not silence it: this one is logged too. The log is therefore
  // cleared again before the first real interval.
  EXPECT_EQ(timeLines().size(), 1u);
  UInt64 at = frame;
  for (auto [frames, logged] : {std::pair<UInt64, bool>{400, false},
                                {405, true},
                                {396, false},
                                {395, true},
                                {404, false}}) {
    platform::kernel::clearLog();
    at += frames;
    engine->takeTimeStamp(true, at, 0, 0);
    const std::vector<std::string> lines = timeLines();
    EXPECT_EQ(!lines.empty(), logged) << frames;
    if (logged && !lines.empty()) {
      // The logged number is in nanoseconds, so 405 frames appear as 405000000.
      EXPECT_EQ(lines[0], "[* T " + std::to_string(frames * kMs) + " *]\n");
    }
  }
}

TEST_F(EngineClockTest, AFutureStampIsParkedOnceAndWrittenWhenItsTimeCame) {
  ASSERT_TRUE(plugQK10(0));
  USDStatusBlock* block = statusBlock();
  // Fifty frames back, so the first stamp is already due and gets written at once.
  const UInt64 frame = currentFrame() - 50;
  const UInt64 ringFrames = engine->getRingFrames();
  engine->takeTimeStamp(false, frame, 0, 0);
  const UInt64 first = block->hostTimeNanos;
  EXPECT_NE(first, 0u);
  // This stamp is not a wrap, so the ring position starts at 0. The wrap further down moves it on
  // by one ring length.
  EXPECT_EQ(block->sampleTime, 0u);
  // 400 frames on lies in the future: parked. A second future one is dropped.
  engine->takeTimeStamp(true, frame + 400, 0, 0);
  // The frame is 350 ms ahead of the present, and a stamp must not reach the reader before its
  // time. There is room for one waiting stamp, which is why the next call's is lost.
  EXPECT_TRUE(engine->getFlags() & kVelmorEngineStampParked);
  engine->takeTimeStamp(true, frame + 800, 0, 0);
  EXPECT_EQ(block->hostTimeNanos, first);
  engine->checkAndTakeDelayedTimeStamp();
  EXPECT_EQ(block->hostTimeNanos, first) << "not yet due";
  // Passes the 350 ms that were missing, with 10 ms to spare.
  clk::advance(360 * kMs);
  engine->checkAndTakeDelayedTimeStamp();
  EXPECT_EQ(block->hostTimeNanos, first + 400 * kMs);
  EXPECT_EQ(block->sampleTime, ringFrames);
  EXPECT_FALSE(engine->getFlags() & kVelmorEngineStampParked);
  // The dropped stamp never arrives.
  clk::advance(800 * kMs);
  engine->checkAndTakeDelayedTimeStamp();
  // By now 1160 ms have passed since the stamps were given, well beyond the 750 ms at which the
  // second one would have been due. Had it been kept, it would have replaced this value.
  EXPECT_EQ(block->hostTimeNanos, first + 400 * kMs);
}

// The word is shared with a reader that may hold it for an unknown time. If the engine waited for
// it, this test would hang, since the same thread frees the word later. The stamp is kept aside
// instead, and each later check tries once more.
TEST_F(EngineClockTest, AStampTheReaderHoldsTheLockOverIsParkedNotSpunOn) {
  ASSERT_TRUE(plugQK10(0));
  USDStatusBlock* block = statusBlock();
  const UInt64 frame = currentFrame() - 50;
  __atomic_store_n(&block->spinLock, kUSDLockUser, __ATOMIC_SEQ_CST);
  engine->takeTimeStamp(false, frame, 0, 0);
  EXPECT_EQ(block->hostTimeNanos, 0u);
  EXPECT_TRUE(engine->getFlags() & kVelmorEngineStampParked);
  EXPECT_EQ(block->spinLock, kUSDLockUser) << "the reader's word is left alone";
  engine->checkAndTakeDelayedTimeStamp();
  EXPECT_TRUE(engine->getFlags() & kVelmorEngineStampParked) << "still held: kept";
  __atomic_store_n(&block->spinLock, kUSDLockFree, __ATOMIC_SEQ_CST);
  engine->checkAndTakeDelayedTimeStamp();
  EXPECT_NE(block->hostTimeNanos, 0u);
  EXPECT_FALSE(engine->getFlags() & kVelmorEngineStampParked);
  // The engine took the word in order to write and must give it back, or the reader would be
  // locked out.
  EXPECT_EQ(block->spinLock, kUSDLockFree);
}

// Frame numbers are unsigned, so going from frame to frame - 10 would give a difference close to
// 2^64. The first stamp lies 1000 frames back, so the one 400 ms after it is still in the past and
// gets written at once instead of being parked.
TEST_F(EngineClockTest, AFrameClockThatWentBackFeedsTheNominalInterval) {
  ASSERT_TRUE(plugQK10(0));
  USDStatusBlock* block = statusBlock();
  const UInt64 frame = currentFrame() - 1000;
  engine->takeTimeStamp(false, frame, 0, 0);
  const UInt64 first = block->hostTimeNanos;
  // A bus reset: the next wrap reports an earlier frame. The smoothed
  // interval stays the nominal 400 ms instead of a wrapped-around huge one.
  engine->takeTimeStamp(true, frame - 10, 0, 0);
  EXPECT_EQ(block->hostTimeNanos, first + 400 * kMs);
  EXPECT_FALSE(engine->getFlags() & kVelmorEngineStampParked);
}

TEST_F(EngineClockTest, StartQueuesInputAndOutputListsAndStopGoesOutputFirst) {
  ASSERT_TRUE(plugQK10(0));
  const kext_test::StreamInterfaces interfaces = kext_test::streamInterfaces(engine);
  const auto in = static_cast<uint16_t>(interfaces.input);
  const auto out = static_cast<uint16_t>(interfaces.output);
  auto* input = static_cast<VelmorUSBAudioStream3*>(engine->getInputStreams()->getObject(0));
  auto* output = static_cast<VelmorUSBAudioStream3*>(engine->getOutputStreams()->getObject(0));
  // The length of the log serves as a mark: just the interface selections made after it are
  // compared.
  size_t mark = simulated->responder().log().size();
  IOReturn result = kIOReturnError;
  // The start waits on the clock, which stands still unless something advances it.
  kext_test::runAdvancing([&] { result = engine->performAudioEngineStart(); });
  ASSERT_EQ(result, kIOReturnSuccess);
  using Selection = kext_test::AlternateSelection;
  EXPECT_EQ(kext_test::alternateSelections(*simulated, mark),
            (std::vector<Selection>{{in, input->getCurrentAlternateSetting()},
                                    {out, output->getCurrentAlternateSetting()}}));
  // The input queues 64 lists and the output 4. The stream's own count and the simulated
  // controller's must agree, or a list would be counted but not scheduled.
  EXPECT_EQ(input->getOutstandingLists(), 64);
  EXPECT_EQ(output->getOutstandingLists(), 4);
  EXPECT_EQ(simulated->isochronous().scheduledLists(kAudioIn), 64u);
  EXPECT_EQ(simulated->isochronous().scheduledLists(kAudioOut), 4u);

  mark = simulated->responder().log().size();
  kext_test::runAdvancing([&] { result = engine->performAudioEngineStop(); });
  EXPECT_EQ(result, kIOReturnSuccess);
  // The reverse of the start order. Alternate setting 0 is the idle one of an audio streaming
  // interface and carries no audio data.
  EXPECT_EQ(kext_test::alternateSelections(*simulated, mark),
            (std::vector<Selection>{{out, 0}, {in, 0}}));
  // The flag is still set after the stop has returned, so it does not mean that a stop is in
  // progress.
  EXPECT_TRUE(engine->getFlags() & kVelmorEngineStopping);
  EXPECT_EQ(simulated->isochronous().scheduledLists(kAudioIn), 0u);
  EXPECT_EQ(simulated->isochronous().scheduledLists(kAudioOut), 0u);
}

TEST_F(EngineClockTest, OutputsThatFollowTheInputAreStartedByTheInputOnly) {
  ASSERT_TRUE(plugQK10(0x800));
  auto* output = static_cast<VelmorUSBAudioStream3*>(engine->getOutputStreams()->getObject(0));
  IOReturn result = kIOReturnError;
  kext_test::runAdvancing([&] { result = engine->performAudioEngineStart(); });
  ASSERT_EQ(result, kIOReturnSuccess);
  EXPECT_EQ(simulated->isochronous().scheduledLists(kAudioIn), 64u);
  // With flag 0x800 the start gets the output ready but queues nothing for it. Its first list
  // waits for the input to name a frame.
  EXPECT_EQ(output->getOutstandingLists(), 0);
  // The input's call queues one output list at the frame it names.
  EXPECT_EQ(engine->audioEngineOutputStartForVariPitch(currentFrame() + 100, 2), kIOReturnSuccess);
  EXPECT_EQ(output->getOutstandingLists(), 1);
  EXPECT_EQ(simulated->isochronous().scheduledLists(kAudioOut), 1u);
  kext_test::runAdvancing([&] { engine->performAudioEngineStop(); });
}

TEST_F(EngineClockTest, AFailedStartIsStoppedAgainAndAnswered) {
  ASSERT_TRUE(plugQK10(0));
  faults::failNext(faults::Kind::CopyPipe);
  markEngineEvents(simulated, driver);
  // Begins as success, the opposite of the other tests, so that a start which left the result
  // untouched would be noticed.
  IOReturn result = kIOReturnSuccess;
  kext_test::runAdvancing([&] { result = engine->performAudioEngineStart(); });
  EXPECT_EQ(result, kIOReturnError);
  // The engine had already begun when the pipe could not be had, so the failure has to go through
  // a full stop before the error is returned.
  EXPECT_EQ(engineEvents(), (std::vector<std::string>{"engineStart", "engineStop"}));
  EXPECT_EQ(simulated->isochronous().scheduledLists(kAudioIn), 0u);
  EXPECT_EQ(simulated->isochronous().scheduledLists(kAudioOut), 0u);
}

// The recording streams tell the order of the engine's calls and the frames
// it hands them, and script the input stream's estimates.
class RecordedEngineTest : public EngineClockTest {
 protected:
  RecordedEngineTest() { recordStreams = true; }
};

// Matches the text anywhere in the event, not just at its start. That is what lets ":queue" find
// the calls of both streams, whose names come first, as in "in1:queue 0".
std::vector<std::string> withPrefix(const std::vector<std::string>& events,
                                    const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& event : events) {
    if (event.find(prefix) != std::string::npos) found.push_back(event);
  }
  return found;
}

TEST_F(RecordedEngineTest, StartQueuesOneInputThenOneOutputListAPassAllAtOneFrame) {
  ASSERT_TRUE(plugQK10(0));
  RecordingStream::clearEvents();
  IOReturn result = kIOReturnError;
  kext_test::runAdvancing([&] { result = engine->performAudioEngineStart(); });
  ASSERT_EQ(result, kIOReturnSuccess);
  const std::vector<std::string> events = RecordingStream::events();
  // Both streams are completely prepared before the first list is queued, the input before the
  // output.
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 8),
            (std::vector<std::string>{"in1:setAlternate", "in1:allocatePipe", "in1:erase",
                                      "in1:prepare async", "out1:setAlternate", "out1:allocatePipe",
                                      "out1:erase", "out1:prepare async"}));
  const std::vector<std::string> queued = withPrefix(events, ":queue");
  ASSERT_EQ(queued.size(), 64u + 4u);
  // Each pass one input list, then one output list, until the four
  // output lists are queued; the input's 60 others follow alone.
  for (int pass = 0; pass < 4; ++pass) {
    // In the joined list, pass n has its input entry at 2n and its output entry at 2n + 1. Pass 3
    // thus takes entries 6 and 7, and from entry 8 on there are inputs alone, up to list 63.
    EXPECT_EQ(queued[2 * pass].rfind("in1:queue " + std::to_string(pass) + " ", 0), 0u);
    EXPECT_EQ(queued[2 * pass + 1].rfind("out1:queue " + std::to_string(pass) + " ", 0), 0u);
  }
  EXPECT_EQ(queued.back().rfind("in1:queue 63 ", 0), 0u);
  // Every pass hands the first stream of each direction the start frame.
  const std::string frame = queued[0].substr(queued[0].rfind(' ') + 1);
  // The frame is the text after the last blank. Zero would mean that the lists were queued without
  // a start frame, and differing values that the two directions begin apart.
  EXPECT_NE(frame, "0");
  for (const std::string& event : queued) EXPECT_EQ(event.substr(event.rfind(' ') + 1), frame);
  EXPECT_EQ(engine->performAudioEngineStop(), kIOReturnSuccess);
}

TEST_F(RecordedEngineTest, TheInputIsToldHowToStartTheOutputsAndTheirListIsQueuedAsNamed) {
  ASSERT_TRUE(plugQK10(0x800));
  RecordingStream::clearEvents();
  IOReturn result = kIOReturnError;
  kext_test::runAdvancing([&] { result = engine->performAudioEngineStart(); });
  ASSERT_EQ(result, kIOReturnSuccess);
  const std::vector<std::string> events = RecordingStream::events();
  EXPECT_EQ(withPrefix(events, "in1:queue").size(), 64u);
  EXPECT_TRUE(withPrefix(events, "out1:queue").empty());
  EXPECT_EQ(withPrefix(events, ":outputStart"), std::vector<std::string>{"in1:outputStart 20 4"});
  RecordingStream::clearEvents();
  EXPECT_EQ(engine->audioEngineOutputStartForVariPitch(1234, 2), kIOReturnSuccess);
  // The order is swapped between call and record: the call takes the frame first and the list
  // second, while the event shows list 2 and then frame 1234.
  EXPECT_EQ(RecordingStream::events(), std::vector<std::string>{"out1:queue 2 1234"});
  engine->performAudioEngineStop();
}

// The adjustment depends on where the asked frame lies relative to the last input frame, 500.
// Before it, the processed estimate is taken off: 1000 - 48 = 952. After it, the unprocessed one
// is added: 1000 + 96 = 1096. On the frame itself the count stays as it is.
TEST_F(RecordedEngineTest, TheInputCountIsAdjustedByTheInputStreamsEstimates) {
  ASSERT_TRUE(plugQK10(0));
  engine->inputSamples_ = 1000;
  engine->lastInputFrame_ = 500;
  RecordingStream::script().processedSamples = 48;
  RecordingStream::script().unprocessedSamples = 96;
  EXPECT_EQ(engine->getAdjustInputSamples(499), 952u);
  EXPECT_EQ(engine->getAdjustInputSamples(501), 1096u);
  EXPECT_EQ(engine->getAdjustInputSamples(500), 1000u);
}

struct OneShotCase {
  const char* name;
  UInt64 wakeAtMs;  // 0: never woken
  // The earliest time at which the call may return, counted from its start. The test allows up to
  // 100 ms more.
  UInt64 returnsAtMs;
};
void PrintTo(const OneShotCase& c, std::ostream* os) {
  *os << c.name;
}

class OneShotTest : public EngineClockTest, public testing::WithParamInterface<OneShotCase> {};

// The call blocks for 800 ms of running and then 800 ms of holding, so it needs a thread of its
// own while this one moves the clock.
TEST_P(OneShotTest, RunsThenHoldsUnlessAStreamErrorWakesIt) {
  ASSERT_TRUE(plugQK10(0x2));
  markEngineEvents(simulated, driver);
  const UInt64 start = clk::nowNanos();
  // Written by one thread and read by the other while both run, hence atomic.
  std::atomic<bool> done{false};
  std::atomic<UInt64> end{0};
  std::atomic<bool> sawFlag{false};
  std::thread oneShot([&] {
    engine->startAudioEngineOneShot(800, 800);
    end = clk::nowNanos();
    done = true;
  });
  bool woken = false;
  while (!done) {
    // Time may advance only when the worker is waiting on the clock. Moving it while the worker
    // still computes would add time that the call did not ask for and spoil the measurement.
    if (!clk::waitForThread(oneShot.get_id(), std::chrono::milliseconds(5)) || done) continue;
    if (engine->getFlags() & kVelmorEngineOneShotRunning) sawFlag = true;
    if (!woken && GetParam().wakeAtMs && clk::nowNanos() - start >= GetParam().wakeAtMs * kMs) {
      engine->stopAudioEngineOneShot();
      woken = true;
      // Goes round without advancing, so that the worker can react to the wake at the very time it
      // was given.
      continue;
    }
    clk::advance(kMs);
  }
  oneShot.join();
  EXPECT_TRUE(sawFlag);
  EXPECT_FALSE(engine->getFlags() & kVelmorEngineOneShotRunning);
  const UInt64 elapsedMs = (end - start) / kMs;
  EXPECT_GE(elapsedMs, GetParam().returnsAtMs);
  // A stop while running lets the output's queued lists play out first.
  EXPECT_LE(elapsedMs, GetParam().returnsAtMs + 100);
  // One start and one stop in every case: a wake during the hold finds the streams already stopped
  // and must not stop them again.
  EXPECT_EQ(engineEvents(), (std::vector<std::string>{"engineStart", "engineStop"}));
}

// Unwoken, the call takes 800 + 800 = 1600 ms. A wake at 100 ms falls into the run and one at 1000
// ms falls 200 ms into the hold; both end the call at about that time instead of at 1600.
INSTANTIATE_TEST_SUITE_P(Wakes, OneShotTest,
                         testing::Values(OneShotCase{"NeverWoken", 0, 1600},
                                         OneShotCase{"WokenWhileRunning", 100, 100},
                                         OneShotCase{"WokenWhileHolding", 1000, 1000}),
                         [](const testing::TestParamInfo<OneShotCase>& info) {
                           return info.param.name;
                         });

TEST_F(EngineClockTest, NoStampIsTakenWhileAOneShotRuns) {
  ASSERT_TRUE(plugQK10(0x2));
  USDStatusBlock* block = statusBlock();
  std::thread oneShot([&] { engine->startAudioEngineOneShot(800, 0); });
  // The worker has to be waiting on the clock before the loop below starts to move it.
  EXPECT_TRUE(clk::waitForThread(oneShot.get_id(), std::chrono::seconds(5)));
  while (!(engine->getFlags() & kVelmorEngineOneShotRunning)) clk::advance(10'000);
  // Ten frames back, so the stamp is due and would be written at once in normal running. That the
  // host time stays 0 is therefore the doing of the one-shot.
  engine->takeTimeStamp(false, currentFrame() - 10, 0, 0);
  EXPECT_EQ(block->hostTimeNanos, 0u);
  engine->stopAudioEngineOneShot();
  // The clock must keep moving until the one-shot has ended. Joining right away would wait for a
  // thread that itself waits for time that no longer passes.
  kext_test::advanceUntil([&] { return !(engine->getFlags() & kVelmorEngineOneShotRunning); });
  oneShot.join();
}

}  // namespace

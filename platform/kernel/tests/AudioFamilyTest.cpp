// The audio family stand-in: controls, stream formats, the engine's state
// machine and IO driver, and the device's engines and power states.

#include <IOKit/audio/IOAudioDevice.h>
#include <IOKit/audio/IOAudioEngine.h>
#include <IOKit/audio/IOAudioSelectorControl.h>
#include <IOKit/audio/IOAudioStream.h>
#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>
#include <libkern/c++/OSNumber.h>

#include <mutex>
#include <utility>
#include <vector>

namespace clk = platform::clock;

namespace {

// Selector control.

struct HandlerProbe : OSObject {
  // The status the handler returns, which decides whether the control takes the new value.
  IOReturn answer = kIOReturnSuccess;
  // Makes the handler report the value through hardwareValueChanged before it returns.
  bool reportFromHardware = false;
  int calls = 0;
};

IOReturn probeHandler(OSObject* target, IOAudioControl* control, SInt32, SInt32 newValue) {
  auto* probe = static_cast<HandlerProbe*>(target);
  ++probe->calls;
  // The report arrives while setValue is still running. The matching case expects one call in all,
  // so the report must not lead back into this handler.
  if (probe->reportFromHardware) control->hardwareValueChanged(newValue);
  return probe->answer;
}

// One setValue call: what is requested, how the handler behaves, and the result, value and number
// of handler calls expected after it.
struct SelectorCase {
  const char* name;
  SInt32 requested;
  IOReturn answer;
  bool reportFromHardware;
  IOReturn expectedResult;
  SInt32 expectedValue;
  int expectedCalls;
};

class SelectorControlTest : public testing::TestWithParam<SelectorCase> {};

TEST_P(SelectorControlTest, HandlerDecidesTheValue) {
  const SelectorCase& c = GetParam();
  IOAudioSelectorControl* control = IOAudioSelectorControl::create(
      0, 0, "All Channels", 0, kIOAudioSelectorControlSubTypeClockSource,
      kIOAudioControlUsageInput);
  ASSERT_NE(control, nullptr);
  // The selections are 0, 1 and 2, and the control starts at 0. A request for 7 is therefore no
  // selection.
  for (SInt32 value : {0, 1, 2}) control->addAvailableSelection(value, value == 1 ? "Word" : "Int");
  auto* probe = new HandlerProbe;
  probe->answer = c.answer;
  probe->reportFromHardware = c.reportFromHardware;
  control->setValueChangeHandler(probeHandler, probe);
  EXPECT_EQ(control->setValue(c.requested), c.expectedResult);
  EXPECT_EQ(control->getIntValue(), c.expectedValue);
  EXPECT_EQ(probe->calls, c.expectedCalls);
  EXPECT_STREQ(control->getSelectionText(1), "Word");
  probe->release();
  control->release();
}

// An accepted 2 is stored, while a refused 2 leaves the initial 0 and passes on the handler's
// error. The request for 7 fails before the handler is asked, hence 0 calls.
INSTANTIATE_TEST_SUITE_P(
    Values, SelectorControlTest,
    testing::Values(SelectorCase{"Accepted", 2, kIOReturnSuccess, false, kIOReturnSuccess, 2, 1},
                    SelectorCase{"RefusedKeepsOld", 2, kIOReturnError, false, kIOReturnError, 0, 1},
                    SelectorCase{"HardwareReportInsideHandler", 1, kIOReturnSuccess, true,
                                 kIOReturnSuccess, 1, 1},
                    SelectorCase{"NotASelection", 7, kIOReturnSuccess, false, kIOReturnBadArgument,
                                 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Engine and streams.

IOAudioStreamFormat stereoFloatFormat(UInt32 channels = 2, UInt8 mixable = 1) {
  // The format describes 32-bit signed integers, while the tests keep floats in the rings. Both
  // take 4 bytes, and RingEngine copies samples without converting, so the sizes agree.
  return IOAudioStreamFormat{channels,
                             kIOAudioStreamSampleFormatLinearPCM,
                             kIOAudioStreamNumericRepresentationSignedInt,
                             32,
                             32,
                             kIOAudioStreamAlignmentLowByte,
                             kIOAudioStreamByteOrderLittleEndian,
                             mixable,
                             0};
}

// One conversion or erase as the engine saw it, along with the play head's position at that
// moment, so a test can check the distance between them.
struct Call {
  char kind;  // 'c' clip, 'e' erase, 'i' convert input
  UInt32 first;
  UInt32 count;
  UInt32 position;
};

// At 48 kHz the ring lasts about 85 ms, so a run of 250 ms passes its end twice.
constexpr UInt32 kRingFrames = 4096;
constexpr UInt32 kRate = 48000;

// A ring that plays at the virtual clock's pace; conversions copy floats.
class RingEngine : public IOAudioEngine {
 public:
  IOReturn performAudioEngineStart() override {
    ++starts;
    // The position is counted from here, so the play head is back at frame 0 after a restart.
    startedAt = clk::nowNanos();
    return startAnswer;
  }
  IOReturn performAudioEngineStop() override {
    ++stops;
    return kIOReturnSuccess;
  }
  UInt32 getCurrentSampleFrame() override {
    // After 10 ms the position is 480. After 100 ms it is 4800 modulo 4096, which is 704.
    return static_cast<UInt32>((clk::nowNanos() - startedAt) * kRate / 1'000'000'000 % kRingFrames);
  }
  IOReturn performFormatChange(IOAudioStream*, const IOAudioStreamFormat* format,
                               const IOAudioSampleRate* rate) override {
    // Stays 0 until the engine is asked, so the format tests use it to tell whether the driver was
    // called.
    changedChannels = format->fNumChannels;
    changedRate = rate ? rate->whole : 0;
    return formatAnswer;
  }
  IOReturn clipOutputSamples(const void* mix, void* sample, UInt32 first, UInt32 count,
                             const IOAudioStreamFormat* format, IOAudioStream*) override {
    const UInt32 n = format->fNumChannels;
    // The mix buffer and the ring are both indexed by ring frame: with two channels, frame 512
    // starts at float 1024 in each.
    std::copy_n(static_cast<const float*>(mix) + first * n, count * n,
                static_cast<float*>(sample) + first * n);
    record('c', first, count);
    return kIOReturnSuccess;
  }
  IOReturn convertInputSamples(const void* sample, void* destination, UInt32 first, UInt32 count,
                               const IOAudioStreamFormat* format, IOAudioStream*) override {
    const UInt32 n = format->fNumChannels;
    // Here first applies to the ring alone; the destination is filled from its beginning.
    std::copy_n(static_cast<const float*>(sample) + first * n, count * n,
                static_cast<float*>(destination));
    record('i', first, count);
    return kIOReturnSuccess;
  }
  UInt32 eraseOutputSamples(const void* mix, void* sample, UInt32 first, UInt32 count,
                            const IOAudioStreamFormat* format, IOAudioStream* stream) override {
    record('e', first, count);
    // The base class does the actual clearing; this override just records the call.
    return IOAudioEngine::eraseOutputSamples(mix, sample, first, count, format, stream);
  }

  std::vector<Call> takeCalls() {
    std::lock_guard lock(mutex);
    // Returns the recorded calls and leaves the list empty.
    return std::exchange(calls, {});
  }

  int starts = 0;
  int stops = 0;
  IOReturn startAnswer = kIOReturnSuccess;
  IOReturn formatAnswer = kIOReturnSuccess;
  UInt32 changedChannels = 0;
  UInt32 changedRate = 0;
  uint64_t startedAt = 0;

 private:
  void record(char kind, UInt32 first, UInt32 count) {
    // Guards the list against takeCalls, in case the driver records from another thread.
    std::lock_guard lock(mutex);
    calls.push_back({kind, first, count, getCurrentSampleFrame()});
  }
  std::mutex mutex;
  std::vector<Call> calls;
};

// Renders a running frame count in every channel; counts input frames.
struct RampClient : platform::kernel::AudioEngineClient {
  void renderOutput(IOAudioStream* stream, void* buffer, UInt32 frames) override {
    const UInt32 n = stream->getFormat()->fNumChannels;
    auto* samples = static_cast<float*>(buffer);
    // The count runs on across calls, so neighbouring frames in the ring differ by exactly 1, also
    // where two render cycles meet.
    for (UInt32 f = 0; f < frames; ++f, ++rendered) {
      for (UInt32 c = 0; c < n; ++c) samples[f * n + c] = static_cast<float>(rendered);
    }
  }
  void receiveInput(IOAudioStream*, const void*, UInt32 frames) override { received += frames; }
  // Starts at 1 so that a rendered frame differs from an erased one, which is 0.
  UInt32 rendered = 1;
  UInt32 received = 0;
};

class AudioEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    // Set before the engine exists, so that time moves under the test's control from the start.
    clk::useVirtualClock();
    engine = new RingEngine;
    ASSERT_TRUE(engine->init(nullptr));
    const IOAudioSampleRate rate{kRate, 0};
    engine->setSampleRate(&rate);
    engine->setNumSampleFramesPerBuffer(kRingFrames);
    // These offsets of 64 and 32 frames return as the limits in the IO driver test.
    engine->setOutputSampleOffset(64);
    engine->setInputSampleOffset(32);
    for (IOAudioStreamDirection direction :
         {kIOAudioStreamDirectionOutput, kIOAudioStreamDirectionInput}) {
      auto* stream = new IOAudioStream;
      ASSERT_TRUE(stream->initWithAudioEngine(engine, direction, 1));
      const IOAudioStreamFormat format = stereoFloatFormat();
      stream->addAvailableFormat(&format, &rate, &rate);
      // The false keeps the engine from being asked. StreamFormatTest relies on that, since it
      // expects changedChannels to be 0 until its own request.
      ASSERT_EQ(stream->setFormat(&format, false), kIOReturnSuccess);
      // Adding the second ring may move the first vector object but not its samples, so the
      // pointer given to the first stream stays valid. The output ring is rings[0].
      rings.emplace_back(kRingFrames * 2, 0.0f);
      stream->setSampleBuffer(rings.back().data(), kRingFrames * 2 * sizeof(float));
      ASSERT_EQ(engine->addAudioStream(stream), kIOReturnSuccess);
      // The engine holds the stream from here on.
      stream->release();
    }
  }
  void TearDown() override { engine->release(); }

  void advanceMs(int ms) {
    // Time moves 1 ms, or 48 frames, at a time. One big jump would carry the play head far past
    // the places where the driver should have worked.
    for (int i = 0; i < ms; ++i) clk::advance(1'000'000);
  }

  RingEngine* engine = nullptr;
  std::vector<std::vector<float>> rings;
};

// Checks the recorded calls rather than the samples: output is written ahead of the play head,
// played frames are erased right up to it, and input is read up to 32 frames behind it.
TEST_F(AudioEngineTest, IODriverWritesAheadErasesBehindAndReadsBehindTheInputOffset) {
  RampClient client;
  ASSERT_EQ(engine->startClient(&client), kIOReturnSuccess);
  advanceMs(250);
  ASSERT_EQ(engine->stopClient(&client), kIOReturnSuccess);
  const std::vector<Call> calls = engine->takeCalls();
  // UINT32_MAX marks a kind that has had no call yet, so its first call sets the starting point
  // without a check.
  UInt32 nextClip = UINT32_MAX, nextErase = UINT32_MAX, nextInput = UINT32_MAX;
  int clips = 0, erases = 0, inputs = 0;
  for (const Call& call : calls) {
    // The distance from the play head to the call's first frame, taken around the ring. For
    // position 4000 and first frame 100 it is 196.
    const UInt32 lead = (call.first + kRingFrames - call.position) % kRingFrames;
    UInt32* next = call.kind == 'c' ? &nextClip : call.kind == 'e' ? &nextErase : &nextInput;
    if (*next != UINT32_MAX) {
      EXPECT_EQ(call.first, *next) << call.kind << " is contiguous";
    }
    *next = (call.first + call.count) % kRingFrames;
    if (call.kind == 'c') {
      ++clips;
      // Clipping must stay at least the output offset of 64 frames ahead of the play head, and at
      // most two cycles of 512 more, that is 1088.
      EXPECT_GE(lead, 64u);
      EXPECT_LE(lead, 64u + 2 * 512);
    } else if (call.kind == 'e') {
      ++erases;
      // A part that ends at the ring's end is followed by the rest from 0.
      if (*next != 0) {
        EXPECT_EQ(*next, call.position) << "erases up to the play head";
      }
    } else {
      ++inputs;
      if (*next != 0) {
        // Adding the ring length keeps the unsigned subtraction from going below zero: position 10
        // gives 4074.
        EXPECT_EQ(*next, (call.position + kRingFrames - 32) % kRingFrames);
      }
    }
  }
  // 250 ms are 12000 frames, or about 23 cycles of 512. The lower limits make sure the loop above
  // had calls of every kind to check.
  EXPECT_GT(clips, 10);
  EXPECT_GT(erases, 10);
  EXPECT_GT(inputs, 10);
  // 250 ms of input at 48 kHz, less the cycle that had not come yet.
  EXPECT_NEAR(client.received, 12000, 2 * 512);
  EXPECT_EQ(engine->starts, 1);
  EXPECT_EQ(engine->stops, 1);
}

TEST_F(AudioEngineTest, PlayedFramesAreErasedAndTheRampIsInTheRingAhead) {
  RampClient client;
  ASSERT_EQ(engine->startClient(&client), kIOReturnSuccess);
  advanceMs(100);
  // Pausing keeps the client attached but stops the engine, so the ring can be inspected as it
  // stands.
  engine->pauseAudioEngine();
  // 100 ms after the start this is 704, so the checks below look at frame 104 behind the play head
  // and at frames 768 and 769 ahead of it.
  const UInt32 position = engine->getCurrentSampleFrame();
  const std::vector<float>& ring = rings[0];
  // The erase head runs at most one cycle (512 frames) behind the play head.
  EXPECT_EQ(ring[((position + kRingFrames - 600) % kRingFrames) * 2], 0.0f);
  const float ahead = ring[((position + 64) % kRingFrames) * 2];
  EXPECT_GT(ahead, 0.0f);
  // Consecutive frames of the ramp differ by 1, and the second channel of a frame repeats the
  // first.
  EXPECT_EQ(ring[((position + 65) % kRingFrames) * 2], ahead + 1);
  EXPECT_EQ(ring[((position + 65) % kRingFrames) * 2 + 1], ahead + 1);
  engine->stopClient(&client);
}

// A ring whose frames hold four 16-bit channels under a stereo format.
TEST_F(AudioEngineTest, EraseClearsWholeRingFramesWiderThanTheFormat) {
  auto* stream = new IOAudioStream;
  ASSERT_TRUE(stream->initWithAudioEngine(engine, kIOAudioStreamDirectionOutput, 1));
  std::vector<UInt8> ring(kRingFrames * 8, 0xAA);
  // The ring's frame width follows from its size: 32768 bytes over 4096 frames make 8 bytes,
  // though two 16-bit channels take up 4.
  stream->setSampleBuffer(ring.data(), static_cast<UInt32>(ring.size()));
  IOAudioStreamFormat format = stereoFloatFormat();
  format.fBitDepth = format.fBitWidth = 16;
  // The qualified call goes straight to the base class and skips RingEngine's recording override.
  engine->IOAudioEngine::eraseOutputSamples(nullptr, ring.data(), 10, 3, &format, stream);
  // Three frames from frame 10 cover bytes 80 to 103 at 8 bytes a frame. The bytes on either side
  // must keep their 0xAA.
  EXPECT_EQ(ring[79], 0xAA);
  EXPECT_EQ(std::vector<UInt8>(ring.begin() + 80, ring.begin() + 104), std::vector<UInt8>(24, 0));
  EXPECT_EQ(ring[104], 0xAA);
  stream->release();
}

TEST_F(AudioEngineTest, PauseAndResumeStopAndStartOnlyARunningEngine) {
  RampClient client;
  // Pausing an engine that does not run succeeds but changes nothing, and the driver's stop is not
  // called.
  EXPECT_EQ(engine->pauseAudioEngine(), kIOReturnSuccess);
  EXPECT_EQ(engine->getState(), kIOAudioEngineStopped);
  EXPECT_EQ(engine->stops, 0);
  ASSERT_EQ(engine->startClient(&client), kIOReturnSuccess);
  EXPECT_EQ(engine->getState(), kIOAudioEngineRunning);
  engine->pauseAudioEngine();
  EXPECT_EQ(engine->getState(), kIOAudioEnginePaused);
  EXPECT_EQ(engine->stops, 1);
  engine->resumeAudioEngine();
  EXPECT_EQ(engine->getState(), kIOAudioEngineRunning);
  EXPECT_EQ(engine->starts, 2);
  EXPECT_EQ(engine->stopClient(&client), kIOReturnSuccess);
  EXPECT_EQ(engine->getState(), kIOAudioEngineStopped);
  // One stop came from the pause and one from the last client leaving.
  EXPECT_EQ(engine->stops, 2);
}

TEST_F(AudioEngineTest, AFailedStartLeavesTheEngineStopped) {
  RampClient client;
  engine->startAnswer = kIOReturnError;
  // The driver's own error reaches the client, and the state must not stay at running.
  EXPECT_EQ(engine->startClient(&client), kIOReturnError);
  EXPECT_EQ(engine->getState(), kIOAudioEngineStopped);
}

TEST_F(AudioEngineTest, ConfigurationChangesCompleteAtTheOutermostBracket) {
  engine->beginConfigurationChange();
  engine->beginConfigurationChange();
  // This closes just the inner bracket, so no change counts as completed yet.
  engine->completeConfigurationChange();
  EXPECT_EQ(engine->getCompletedConfigurationChanges(), 0u);
  engine->completeConfigurationChange();
  // One completion more than there were beginnings; it must not be counted as a second change.
  engine->completeConfigurationChange();
  EXPECT_EQ(engine->getCompletedConfigurationChanges(), 1u);
}

TEST_F(AudioEngineTest, TimeStampCountsLoopsOnlyWhenAsked) {
  AbsoluteTime stamp = 1234;
  // An explicit stamp is stored as given, and false leaves the loop count alone.
  engine->takeTimeStamp(false, &stamp);
  EXPECT_EQ(engine->getLoopCount(), 0u);
  EXPECT_EQ(engine->getTimeStamp(), 1234u);
  // Without arguments the call counts a loop and takes the current time of the virtual clock.
  engine->takeTimeStamp();
  EXPECT_EQ(engine->getLoopCount(), 1u);
  EXPECT_EQ(engine->getTimeStamp(), clk::nowNanos());
}

// Wraps the whole-number rate in the nested dictionary that setFormat reads. The caller releases
// the result; the inner objects are held by their containers.
OSDictionary* rateDictionary(UInt32 rate) {
  OSDictionary* dictionary = OSDictionary::withCapacity(1);
  OSDictionary* inner = OSDictionary::withCapacity(2);
  OSNumber* whole = OSNumber::withNumber(rate, 32);
  inner->setObject("IOAudioSampleRateWholeNumber", whole);
  dictionary->setObject("IOAudioSampleRate", inner);
  whole->release();
  inner->release();
  return dictionary;
}

// A format request, the driver's answer to it, the expected result and whether the driver should
// be asked at all.
struct FormatCase {
  const char* name;
  UInt32 channels;
  UInt32 rate;
  IOReturn driverAnswer;
  IOReturn expected;
  bool driverCalled;
};

class StreamFormatTest : public AudioEngineTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(StreamFormatTest, ValidatesThenAsksTheEngine) {
  const FormatCase& c = GetParam();
  // The output stream from SetUp, which already has a stereo format with driver tag 0.
  IOAudioStream* stream = engine->getAudioStream(0);
  IOAudioStreamFormat offered = stereoFloatFormat(4);
  // The request below carries no tag. When it is taken, the stream's format must have this one,
  // which shows that the tag comes from the offered format.
  offered.fDriverTag = 0x0104;
  const IOAudioSampleRate low{44100, 0}, high{96000, 0};
  stream->addAvailableFormat(&offered, &low, &high);
  engine->formatAnswer = c.driverAnswer;
  const IOAudioStreamFormat asked = stereoFloatFormat(c.channels);
  OSDictionary* dictionary = rateDictionary(c.rate);
  EXPECT_EQ(stream->setFormat(&asked, nullptr, dictionary, true), c.expected);
  dictionary->release();
  EXPECT_EQ(engine->changedChannels != 0, c.driverCalled);
  if (c.driverCalled) {
    EXPECT_EQ(engine->changedRate, c.rate);
  }
  const bool taken = c.expected == kIOReturnSuccess;
  // After any refusal the stream keeps the two channels set in SetUp.
  EXPECT_EQ(stream->getFormat()->fNumChannels, taken ? c.channels : 2u);
  EXPECT_EQ(stream->getFormat()->fDriverTag, taken ? 0x0104u : 0u);
}

// The offer is four channels from 44100 to 96000 Hz. Six channels or 192000 Hz are refused without
// asking the driver, while 96000 Hz, the upper limit, is still accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamFormatTest,
    testing::Values(
        FormatCase{"Offered", 4, 96000, kIOReturnSuccess, kIOReturnSuccess, true},
        FormatCase{"ChannelsNotOffered", 6, 48000, kIOReturnSuccess, kIOReturnBadArgument, false},
        FormatCase{"RateOutOfRange", 4, 192000, kIOReturnSuccess, kIOReturnBadArgument, false},
        FormatCase{"DriverRefuses", 4, 48000, kIOReturnError, kIOReturnError, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Device.

class PowerDevice : public IOAudioDevice {
 public:
  IOReturn performPowerStateChange(IOAudioDevicePowerState oldState,
                                   IOAudioDevicePowerState newState, UInt32* us) override {
    // Recorded before the base class runs, as pairs of old and new state.
    changes.emplace_back(oldState, newState);
    return IOAudioDevice::performPowerStateChange(oldState, newState, us);
  }
  std::vector<std::pair<UInt32, UInt32>> changes;
};

class HardwareEngine : public IOAudioEngine {
 public:
  bool initHardware(IOService* provider) override {
    // Keeps the provider, so the test can check that activation passes the device itself.
    provided = provider;
    return IOAudioEngine::initHardware(provider);
  }
  IOService* provided = nullptr;
};

TEST(IOAudioDevice_Engines, ActivateStartsTheEngineOnTheDeviceAndPowerChangesRunInOrder) {
  clk::useVirtualClock();
  auto* device = new PowerDevice;
  ASSERT_TRUE(device->init(nullptr));
  ASSERT_TRUE(device->start(nullptr));
  auto* engine = new HardwareEngine;
  ASSERT_TRUE(engine->init(nullptr));
  EXPECT_EQ(device->activateAudioEngine(engine), kIOReturnSuccess);
  EXPECT_EQ(engine->provided, device);
  EXPECT_EQ(engine->audioDevice, device);
  // The test gives up its reference here, and the device keeps the engine it activated.
  engine->release();
  EXPECT_EQ(device->setPowerState(kIOAudioDeviceSleep, device), kIOReturnSuccess);
  EXPECT_EQ(device->setPowerState(kIOAudioDeviceActive, device), kIOReturnSuccess);
  // Active again: the state it is in is no change.
  EXPECT_EQ(device->setPowerState(kIOAudioDeviceActive, device), kIOReturnSuccess);
  // 5 is not a power state, so it is refused and must not appear among the recorded changes.
  EXPECT_EQ(device->setPowerState(5, device), kIOReturnBadArgument);
  // Active is 2 and sleep is 0: one change down and one back up. The repeated request for active
  // adds no entry.
  const std::vector<std::pair<UInt32, UInt32>> expected{{2, 0}, {0, 2}};
  EXPECT_EQ(device->changes, expected);
  device->stop(nullptr);
  device->release();
}

}  // namespace

// An application's IO proc on the audio server's own IO thread, over the
// staged plug-in, the real kernel driver and a simulated device, whole or
// split into sub-devices, on virtual time: every sample frame the device
// makes reaches the proc once and in order, and every sample the proc plays
// reaches the device's OUT endpoint once, in order and bit-exact, also across
// a rate change and an unplug.
#include <CoreAudio/AudioHardware.h>
#include <PlatformClock/RunAdvancing.h>
#include <VelmorDeviceIds.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "KextHarness.h"
#include "ServedPlugIn.h"
#include "ServedWait.h"
#include "sim/IsochronousEndpoints.h"

namespace {

namespace clk = platform::clock;
constexpr UInt64 kMs = 1'000'000;
constexpr UInt32 kSplitIntoSubDevices = 0x2000;
constexpr UInt32 kCycleFrames = platform::coreaudio::AudioServer::kIOBufferFrames;

struct SampleLayout {
  UInt32 channels = 0;
  UInt32 bytes = 0;  // per sample
  UInt32 mask() const { return bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1; }
};

SampleLayout layoutOf(AudioObjectID device, AudioObjectPropertyScope scope) {
  const AudioObjectPropertyAddress address{kAudioDevicePropertyStreamFormat, scope, 0};
  AudioStreamBasicDescription format{};
  UInt32 size = sizeof format;
  if (AudioObjectGetPropertyData(device, &address, 0, nullptr, &size, &format) != 0) return {};
  return {format.mChannelsPerFrame,
          format.mChannelsPerFrame ? format.mBytesPerFrame / format.mChannelsPerFrame : 0};
}

UInt32 readSample(const UInt8* at, UInt32 bytes) {
  UInt32 value = 0;
  std::memcpy(&value, at, bytes);
  return value;
}

// A played frame: its number, from 1, repeated over the frame's bytes, so
// that no frame is silent and every byte is checked.
void encodeFrame(UInt64 number, UInt8* frame, UInt32 frameBytes) {
  for (UInt32 i = 0; i < frameBytes; ++i) frame[i] = UInt8(number >> (8 * (i % 8)));
}

// The application: it checks the device's pattern in what it reads, and
// plays numbered frames.
struct Application {
  std::mutex lock;
  SampleLayout in;
  SampleLayout out;
  UInt64 cycles = 0;
  UInt64 framesRead = 0;
  UInt64 readFaults = 0;
  std::string firstReadFault;
  bool expecting = false;
  UInt32 expected = 0;  // channel 0 of the next frame read
  UInt64 gaps = 0;      // cycles that read nothing after one that read frames
  UInt64 nextFrame = 0;
  UInt64 played = 0;  // frames

  void use(AudioObjectID device) {
    std::lock_guard hold(lock);
    in = layoutOf(device, kAudioObjectPropertyScopeInput);
    out = layoutOf(device, kAudioObjectPropertyScopeOutput);
    expecting = false;
  }

  static OSStatus proc(AudioObjectID, const AudioTimeStamp*, const AudioBufferList* input,
                       const AudioTimeStamp*, AudioBufferList* output, const AudioTimeStamp*,
                       void* data) {
    auto* self = static_cast<Application*>(data);
    std::lock_guard hold(self->lock);
    ++self->cycles;
    self->check(static_cast<const UInt8*>(input->mBuffers[0].mData),
                input->mBuffers[0].mDataByteSize);
    self->play(static_cast<UInt8*>(output->mBuffers[0].mData), output->mBuffers[0].mDataByteSize);
    return 0;
  }

  void check(const UInt8* buffer, UInt32 size) {
    const UInt32 frameBytes = in.channels * in.bytes;
    if (!frameBytes || size < kCycleFrames * frameBytes) return;
    bool silent = true;
    for (UInt32 i = 0; i < kCycleFrames * frameBytes && silent; ++i) silent = buffer[i] == 0;
    // A muted cycle (after a configuration change) reads nothing; the
    // stream the device restarted with is followed from the next one.
    if (silent) {
      if (expecting) ++gaps;
      expecting = false;
      return;
    }
    const UInt32 mask = in.mask();
    for (UInt32 frame = 0; frame < kCycleFrames; ++frame) {
      const UInt8* at = buffer + frame * frameBytes;
      const UInt32 first = readSample(at, in.bytes);
      if (expecting && first != expected) fault("frame", first);
      for (UInt32 c = 1; c < in.channels; ++c) {
        const UInt32 value = readSample(at + c * in.bytes, in.bytes);
        if (value != ((first + c) & mask)) fault("channel", value);
      }
      expected = (first + 64) & mask;
      expecting = true;
      ++framesRead;
    }
  }

  void fault(const char* what, UInt32 value) {
    if (readFaults++ == 0) {
      firstReadFault = std::string(what) + " read " + std::to_string(value) + " after " +
                       std::to_string(framesRead) + " frames, expected " + std::to_string(expected);
    }
  }

  void play(UInt8* buffer, UInt32 size) {
    const UInt32 frameBytes = out.channels * out.bytes;
    if (!frameBytes || size < kCycleFrames * frameBytes) return;
    for (UInt32 frame = 0; frame < kCycleFrames; ++frame) {
      encodeFrame(++nextFrame, buffer + frame * frameBytes, frameBytes);
      ++played;
    }
  }
};

// Where the application's frames sit in the device's: a sub-device plays
// a slice of each frame.
struct OutputSlice {
  UInt32 deviceFrameBytes = 0;
  UInt32 offset = 0;
  UInt32 bytes = 0;
};

// What the device's OUT endpoint received, as the application's frames.
struct Received {
  UInt64 frames = 0;
  UInt64 runs = 0;        // stretches of played frames between silences
  UInt64 outOfOrder = 0;  // repeated, earlier than the one before, or a gap inside a stretch
  UInt64 corrupt = 0;     // not a frame the application played
  UInt64 longestRun = 0;
  UInt64 lastFrame = 0;  // the number of the last frame received
  std::string firstFault;
};

Received receivedOf(const sim::Bytes& sent, const OutputSlice& slice) {
  Received received;
  const UInt32 frameBytes = slice.bytes;
  std::vector<UInt8> expected(frameBytes);
  UInt64 last = 0;
  UInt64 run = 0;
  for (size_t frame = 0; frameBytes && frame + slice.deviceFrameBytes <= sent.size();
       frame += slice.deviceFrameBytes) {
    const size_t at = frame + slice.offset;
    UInt64 number = 0;
    std::memcpy(&number, &sent[at], std::min<UInt32>(frameBytes, sizeof number));
    if (frameBytes < sizeof number) number &= (UInt64{1} << (8 * frameBytes)) - 1;
    if (number == 0) {
      run = 0;
      continue;
    }
    auto fault = [&](UInt64& count, const char* what) {
      if (received.outOfOrder + received.corrupt == 0) {
        received.firstFault = std::string(what) + ": frame " + std::to_string(number) + " after " +
                              std::to_string(last) + " at byte " + std::to_string(at);
      }
      ++count;
    };
    encodeFrame(number, expected.data(), frameBytes);
    if (std::memcmp(expected.data(), &sent[at], frameBytes) != 0)
      fault(received.corrupt, "corrupt");
    ++received.frames;
    if (number <= last || (run > 0 && number != last + 1)) fault(received.outOfOrder, "order");
    if (run == 0) ++received.runs;
    ++run;
    received.longestRun = std::max(received.longestRun, run);
    last = number;
  }
  received.lastFrame = last;
  return received;
}

struct ContinuityCase {
  const char* name;
  bool audioClass2;
  UInt32 rate;
  // Split: the sub-device the application uses, by its UID suffix, the
  // device channel its slice starts at and the device's output channels.
  const char* subDevice = nullptr;
  UInt32 firstChannel = 0;
  UInt32 deviceChannels = 0;
};

class ServedStreamingTest : public kext_test::DriverTest {
 protected:
  virtual const ContinuityCase& deviceCase() const = 0;

  void SetUp() override {
    kext_test::DriverTest::SetUp();
    kext_test::useIsochronousStreams();
    const ContinuityCase& c = deviceCase();
    other = c.rate == 48000 ? 44100 : 48000;
    // The kernel's output lists read the ring up to 80 ms ahead of the
    // device's clock: the output safety offset covers 100 ms.
    // A slice behind the system pair needs the device's 8-channel output
    // setting, which is 24-bit only.
    const std::vector<UInt32> bits =
        c.firstChannel > 0 ? std::vector<UInt32>{24} : std::vector<UInt32>{16, 24};
    addPersonality(c.audioClass2 ? velmor_ids::kQK20ProductId : velmor_ids::kQK10ProductId,
                   c.subDevice ? kSplitIntoSubDevices : 0, {c.rate, other}, bits,
                   {{"SampleOffsetO", {c.rate / 10, other / 10}}});
    ASSERT_NO_FATAL_FAILURE(plugDevice());
    served = std::make_unique<ServedPlugIn>(std::vector<std::string>{VQUSBAUDIO_BUNDLE});
    ASSERT_EQ(clk::runAdvancing([&] { return served->server->loadPlugIns(); }), 1);
    ASSERT_NO_FATAL_FAILURE(findDevice());
  }
  void TearDown() override {
    served.reset();
    std::vector<VelmorUSBAudioDevice3*> drivers;
    for (IOUSBHostDevice* pluggedDevice : plugged) drivers.push_back(driverOf(pluggedDevice));
    halplugin_test::KernelDevicesHeld held(drivers);
    kext_test::DriverTest::TearDown();
  }

  void plugDevice() {
    const ContinuityCase& c = deviceCase();
    simulated = c.audioClass2 ? kext_test::makeQK20() : kext_test::makeQK10();
    if (c.audioClass2) {
      simulated->responder().setClock(0x29, c.rate, {{44100, 48000, 0}, {88200, 96000, 0}});
      simulated->responder().setClock(0x28, c.rate, {});
    }
    simulated->responder().setSampleRate(c.rate);
    usb = plug(simulated);
    ASSERT_NE(usb, nullptr);
  }
  void findDevice() {
    const char* subDevice = deviceCase().subDevice;
    // A split device: a system pair beside the sub-device in use.
    ASSERT_TRUE(halplugin_test::waitForPublished(*served, subDevice ? 2 : 1));
    if (!subDevice) {
      device = served->registry.devices().front();
      return;
    }
    const std::string uid = kext_test::stringProperty(driverOf(usb), "device UID") + subDevice;
    device = served->deviceWithUID(uid.c_str());
    ASSERT_NE(device, kAudioObjectUnknown) << uid;
  }
  // What the device's OUT endpoint received of the application's slice.
  Received receivedByDevice() {
    const ContinuityCase& c = deviceCase();
    const SampleLayout& out = application.out;
    OutputSlice slice{out.channels * out.bytes, 0, out.channels * out.bytes};
    if (c.subDevice)
      slice = {c.deviceChannels * out.bytes, c.firstChannel * out.bytes, slice.bytes};
    return receivedOf(simulated->isochronous().captured(kext_test::kAudioOut), slice);
  }
  void startApplication() {
    application.use(device);
    ASSERT_GT(application.in.channels * application.in.bytes, 0u);
    ASSERT_GT(application.out.channels * application.out.bytes, 0u);
    ASSERT_EQ(AudioDeviceCreateIOProcID(device, Application::proc, &application, &procID), 0);
    ASSERT_EQ(clk::runAdvancing([&] { return AudioDeviceStart(device, procID); }), 0);
  }
  void stopApplication() {
    EXPECT_EQ(clk::runAdvancing([&] { return AudioDeviceStop(device, procID); }), 0);
    EXPECT_EQ(AudioDeviceDestroyIOProcID(device, procID), 0);
    procID = nullptr;
  }
  Float64 nominalRate() const {
    const AudioObjectPropertyAddress rate{kAudioDevicePropertyNominalSampleRate,
                                          kAudioObjectPropertyScopeGlobal, 0};
    Float64 now = 0;
    UInt32 size = sizeof now;
    AudioObjectGetPropertyData(device, &rate, 0, nullptr, &size, &now);
    return now;
  }
  // The set waits for the change it asks for, which moves on with the clock.
  OSStatus setNominalRate(Float64 rate) {
    const AudioObjectPropertyAddress address{kAudioDevicePropertyNominalSampleRate,
                                             kAudioObjectPropertyScopeGlobal, 0};
    return clk::runAdvancing([&] {
      return AudioObjectSetPropertyData(device, &address, 0, nullptr, sizeof rate, &rate);
    });
  }
  AudioStreamBasicDescription streamFormat(AudioObjectPropertyScope scope) const {
    const AudioObjectPropertyAddress address{kAudioDevicePropertyStreamFormat, scope, 0};
    AudioStreamBasicDescription format{};
    UInt32 size = sizeof format;
    AudioObjectGetPropertyData(device, &address, 0, nullptr, &size, &format);
    return format;
  }
  // Virtual time passes; the server's IO thread runs its cycles.
  static void stream(UInt64 ms) { clk::advance(ms * kMs); }

  UInt32 other = 0;
  std::shared_ptr<sim::SimulatedUsbDevice> simulated;
  IOUSBHostDevice* usb = nullptr;
  std::unique_ptr<ServedPlugIn> served;
  AudioObjectID device = kAudioObjectUnknown;
  Application application;
  AudioDeviceIOProcID procID = nullptr;
};

class ServedContinuityTest : public ServedStreamingTest,
                             public testing::WithParamInterface<ContinuityCase> {
 protected:
  const ContinuityCase& deviceCase() const override { return GetParam(); }
};

TEST_P(ServedContinuityTest, EverySampleReachesTheApplicationAndTheDeviceOnceInOrder) {
  const UInt32 rate = GetParam().rate;
  ASSERT_EQ(nominalRate(), Float64(rate));
  ASSERT_NO_FATAL_FAILURE(startApplication());
  stream(10'000);
  stopApplication();
  std::lock_guard hold(application.lock);
  EXPECT_EQ(application.readFaults, 0u) << application.firstReadFault;
  // From the device's first time stamp, a few milliseconds after the
  // start, every cycle ran; only the first ones, before the device's first
  // frame, read nothing.
  const UInt64 cyclesInTime = UInt64(10) * rate / kCycleFrames;
  EXPECT_GE(application.cycles, cyclesInTime - 8);
  EXPECT_LE(application.cycles, cyclesInTime + 1);
  EXPECT_GE(application.framesRead, (application.cycles - 2) * kCycleFrames);
  const Received received = receivedByDevice();
  EXPECT_EQ(received.outOfOrder + received.corrupt, 0u) << received.firstFault;
  EXPECT_EQ(received.runs, 1u);
  // What was played last was still in the ring when IO stopped.
  const UInt64 inFlight = rate / 10 + 2 * kCycleFrames;
  EXPECT_GE(received.frames + inFlight, application.played);
  EXPECT_LE(received.frames, application.played);
  EXPECT_EQ(simulated->isochronous().rateViolations(), 0u);
  RecordProperty("cycles", std::to_string(application.cycles));
}

TEST_P(ServedContinuityTest, ARateChangeWhileStreamingKeepsEveryStretchWhole) {
  ASSERT_NO_FATAL_FAILURE(startApplication());
  stream(3000);
  const Float64 requested = other;
  ASSERT_EQ(setNominalRate(requested), 0);
  EXPECT_TRUE(kext_test::advanceUntil(
      [&] {
        clk::runAdvancing([&] { served->server->drain(); });
        return nominalRate() == requested;
      },
      2000 * kMs));
  application.use(device);
  stream(7000);
  stopApplication();
  std::lock_guard hold(application.lock);
  EXPECT_EQ(application.readFaults, 0u) << application.firstReadFault;
  const Received received = receivedByDevice();
  EXPECT_EQ(received.outOfOrder + received.corrupt, 0u) << received.firstFault;
  // One stretch before the change and one after its mute.
  EXPECT_LE(received.runs, 2u);
  EXPECT_GE(received.longestRun, UInt64(4 * other));
  EXPECT_EQ(simulated->isochronous().rateViolations(), 0u);
}

// The device stalls the request for the other rate: the client's set
// answers the failure, the device keeps its rate and formats and streams on.
TEST_P(ServedContinuityTest, ARateTheDeviceRefusesAnswersAnErrorAndStreamingGoesOn) {
  const ContinuityCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(startApplication());
  stream(1000);
  const AudioStreamBasicDescription input = streamFormat(kAudioObjectPropertyScopeInput);
  const AudioStreamBasicDescription output = streamFormat(kAudioObjectPropertyScopeOutput);
  // The sampling-frequency request: to the clock source on Audio Class 2.0,
  // to the endpoint on 1.0.
  simulated->responder().fail(c.audioClass2 ? 0x21 : 0x22, 0x01, kIOReturnNotResponding, 100);
  EXPECT_NE(setNominalRate(other), 0);
  // Read while the clock moves: what the kernel's refusal brings may still
  // hold the device, waiting on the clock.
  EXPECT_EQ(clk::runAdvancing([&] { return nominalRate(); }), Float64(c.rate));
  for (const auto& [scope, before] : {std::pair{kAudioObjectPropertyScopeInput, input},
                                      std::pair{kAudioObjectPropertyScopeOutput, output}}) {
    const AudioStreamBasicDescription now = clk::runAdvancing([&] { return streamFormat(scope); });
    EXPECT_EQ(std::memcmp(&now, &before, sizeof now), 0) << scope;
    EXPECT_EQ(now.mSampleRate, Float64(c.rate));
  }
  {
    std::lock_guard hold(application.lock);
    application.cycles = 0;
    application.framesRead = 0;
  }
  stream(4000);
  stopApplication();
  std::lock_guard hold(application.lock);
  EXPECT_EQ(application.readFaults, 0u) << application.firstReadFault;
  // Whatever mute the kernel's rollback brings, the last seconds read.
  EXPECT_GE(application.framesRead, UInt64(c.rate));
  const Received received = receivedByDevice();
  EXPECT_EQ(received.outOfOrder + received.corrupt, 0u) << received.firstFault;
  EXPECT_GE(received.longestRun, UInt64(c.rate));
}

TEST_P(ServedContinuityTest, AfterAnUnplugAndReplugWhileStreamingTheNewDeviceStreamsWhole) {
  ASSERT_NO_FATAL_FAILURE(startApplication());
  stream(2000);
  unplug(usb);
  plugged.clear();
  usb = nullptr;
  EXPECT_TRUE(halplugin_test::waitForUnpublished(*served));
  EXPECT_EQ(clk::runAdvancing([&] { return AudioDeviceStop(device, procID); }),
            kAudioHardwareBadObjectError);
  EXPECT_EQ(AudioDeviceDestroyIOProcID(device, procID), kAudioHardwareBadObjectError);
  {
    std::lock_guard hold(application.lock);
    EXPECT_EQ(application.readFaults, 0u) << application.firstReadFault;
    application.readFaults = 0;
    application.cycles = 0;
    application.framesRead = 0;
    application.played = 0;
  }
  ASSERT_NO_FATAL_FAILURE(plugDevice());
  ASSERT_NO_FATAL_FAILURE(findDevice());
  ASSERT_NO_FATAL_FAILURE(startApplication());
  stream(3000);
  stopApplication();
  std::lock_guard hold(application.lock);
  EXPECT_EQ(application.readFaults, 0u) << application.firstReadFault;
  EXPECT_GT(application.cycles, 0u);
  const Received received = receivedByDevice();
  EXPECT_EQ(received.outOfOrder + received.corrupt, 0u) << received.firstFault;
  EXPECT_EQ(received.runs, 1u);
  EXPECT_EQ(simulated->isochronous().rateViolations(), 0u);
}

// Two clients start and stop their IO on the streaming device at once,
// while the IO thread's input wait sleeps on the clock.
TEST_P(ServedContinuityTest, TwoThreadsStartingAndStoppingIOWhileItStreamsNeverWedge) {
  ASSERT_NO_FATAL_FAILURE(startApplication());
  stream(500);
  Application others[2];
  AudioDeviceIOProcID ids[2] = {};
  for (int i = 0; i < 2; ++i) {
    others[i].use(device);
    ASSERT_EQ(AudioDeviceCreateIOProcID(device, Application::proc, &others[i], &ids[i]), 0);
  }
  std::atomic<int> running{2};
  std::atomic<int> failures{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < 2; ++i) {
    clients.emplace_back([&, i] {
      for (int round = 0; round < 100; ++round) {
        if (AudioDeviceStart(device, ids[i]) != 0) ++failures;
        if (AudioDeviceStop(device, ids[i]) != 0) ++failures;
      }
      --running;
    });
  }
  while (running > 0) clk::advance(kMs);
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(failures, 0);
  for (AudioDeviceIOProcID id : ids) EXPECT_EQ(AudioDeviceDestroyIOProcID(device, id), 0);
  stream(500);
  stopApplication();
}

// The machine sleeps and wakes while the application streams, and the
// application stops and starts again before the sleep, while asleep or
// after the wake: once awake and started, the device streams whole again
// after the one mute its restart brings.
enum class Step { Stop, Start, Sleep, Wake };

struct SleepOrder {
  const char* name;
  Step steps[4];
};

using SleepCase = std::tuple<ContinuityCase, SleepOrder>;

class ServedSleepTest : public ServedStreamingTest, public testing::WithParamInterface<SleepCase> {
 protected:
  const ContinuityCase& deviceCase() const override { return std::get<0>(GetParam()); }
};

TEST_P(ServedSleepTest, AfterTheWakeAndTheStartEverySampleFlowsAgainOnceInOrder) {
  const UInt32 rate = deviceCase().rate;
  ASSERT_NO_FATAL_FAILURE(startApplication());
  stream(1000);
  for (Step step : std::get<1>(GetParam()).steps) {
    switch (step) {
      case Step::Stop:
        stopApplication();
        break;
      case Step::Start:
        ASSERT_NO_FATAL_FAILURE(startApplication());
        break;
      case Step::Sleep:
        systemSleep();
        break;
      case Step::Wake:
        systemWake();
        break;
    }
    stream(500);
  }
  {
    std::lock_guard hold(application.lock);
    EXPECT_EQ(application.readFaults, 0u) << application.firstReadFault;
    application.cycles = 0;
    application.framesRead = 0;
    application.gaps = 0;
  }
  stream(10'000);
  stopApplication();
  std::lock_guard hold(application.lock);
  EXPECT_EQ(application.readFaults, 0u) << application.firstReadFault;
  // Once the restart's mute of 2 s has passed, no cycle reads nothing.
  EXPECT_EQ(application.gaps, 0u);
  const UInt64 cyclesInTime = UInt64(10) * rate / kCycleFrames;
  EXPECT_GE(application.cycles, cyclesInTime - 8);
  EXPECT_GE(application.framesRead,
            (application.cycles - UInt64(2) * rate / kCycleFrames - 8) * kCycleFrames);
  const Received received = receivedByDevice();
  EXPECT_EQ(received.outOfOrder + received.corrupt, 0u) << received.firstFault;
  // The stretch before the sleep, and the one after the mute, which takes
  // every frame played since up to what was still in the ring at the stop.
  EXPECT_EQ(received.runs, 2u);
  EXPECT_GE(received.longestRun, UInt64(7) * rate);
  EXPECT_LE(received.lastFrame, application.nextFrame);
  EXPECT_LE(application.nextFrame - received.lastFrame, rate / 10 + 2 * kCycleFrames);
  EXPECT_EQ(simulated->isochronous().rateViolations(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ServedSleepTest,
    testing::Combine(
        testing::Values(ContinuityCase{"AudioClass1", false, 48000},
                        ContinuityCase{"AudioClass2", true, 48000}),
        testing::Values(
            SleepOrder{"StopSleepWakeStart", {Step::Stop, Step::Sleep, Step::Wake, Step::Start}},
            SleepOrder{"StopSleepStartWake", {Step::Stop, Step::Sleep, Step::Start, Step::Wake}},
            SleepOrder{"SleepStopWakeStart", {Step::Sleep, Step::Stop, Step::Wake, Step::Start}},
            SleepOrder{"SleepStopStartWake", {Step::Sleep, Step::Stop, Step::Start, Step::Wake}})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

INSTANTIATE_TEST_SUITE_P(
    Devices, ServedContinuityTest,
    testing::Values(ContinuityCase{"AudioClass1At48000", false, 48000},
                    ContinuityCase{"AudioClass1At44100", false, 44100},
                    ContinuityCase{"AudioClass2At48000", true, 48000},
                    ContinuityCase{"AudioClass2At44100", true, 44100},
                    // The stereo device is all system pair; the game
                    // sub-device takes the channels behind the pair.
                    ContinuityCase{"SplitAudioClass1At48000", false, 48000, ":System", 0, 2},
                    ContinuityCase{"SplitAudioClass2At48000", true, 48000, ":ASIO", 2, 8},
                    ContinuityCase{"SplitAudioClass2At44100", true, 44100, ":ASIO", 2, 8}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

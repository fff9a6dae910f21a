// Audio end to end: the real device, engine and isochronous streams over the
// host stand-in and the simulated devices' isochronous endpoints, started
// and read through the user client as the audio server plug-in does, on
// virtual time.
#include <PlatformClock/PlatformClock.h>
#include <PlatformKernel/KernelLog.h>
#include <VelmorDeviceIds.h>

#include <algorithm>
#include <cstring>

#include "KextHarness.h"
#include "USDStatusBlock.h"
#include "VelmorUSBAudioInputStream3.h"
#include "VelmorUSBAudioOutputStream3.h"
#include "sim/IsochronousEndpoints.h"

namespace clk = platform::clock;
using kext_test::DriverTest;
using kext_test::UserClientConnection;

namespace {

constexpr UInt64 kMs = 1'000'000;
constexpr uint8_t kAudioIn = 0x82;
constexpr uint8_t kAudioOut = 0x01;

struct DeviceCase {
  const char* name;
  bool audioClass2;
};

const DeviceCase kDevices[] = {{"AudioClass1FullSpeed", false}, {"AudioClass2HighSpeed", true}};

// The device's pattern as the input ring holds it: sample frame n carries
// n * 64 + c on channel c, cut to the sample's bytes.
class PatternReader {
 public:
  PatternReader(const UInt8* ring, UInt32 ringFrames, UInt32 channels, UInt32 bytesPerSample)
      : ring_(ring),
        frames_(ringFrames),
        channels_(channels),
        bytes_(bytesPerSample),
        mask_(bytesPerSample >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytesPerSample)) - 1) {}

  uint32_t sample(UInt32 frame, UInt32 channel) const {
    uint32_t value = 0;
    std::memcpy(&value, ring_ + (frame % frames_) * channels_ * bytes_ + channel * bytes_, bytes_);
    return value;
  }
  // True when frames [from, to) (cyclic) continue the counter of frame from - 1.
  ::testing::AssertionResult continues(UInt32 from, UInt32 to) const {
    for (UInt32 n = from; n != to; n = (n + 1) % frames_) {
      const UInt32 previous = (n + frames_ - 1) % frames_;
      for (UInt32 c = 0; c < channels_; ++c) {
        if (sample(n, c) != ((sample(previous, c) + 64) & mask_)) {
          return ::testing::AssertionFailure()
                 << "gap or repeat at frame " << n << " channel " << c << ": "
                 << sample(previous, c) << " then " << sample(n, c);
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

 private:
  const UInt8* ring_;
  UInt32 frames_;
  UInt32 channels_;
  UInt32 bytes_;
  uint32_t mask_;
};

class StreamingTest : public DriverTest, public testing::WithParamInterface<DeviceCase> {
 protected:
  void plugDevice(UInt32 flags) {
    kext_test::useIsochronousStreams();
    const bool audioClass2 = GetParam().audioClass2;
    addPersonality(audioClass2 ? velmor_ids::kQK20ProductId : velmor_ids::kQK10ProductId, flags,
                   {48000, 44100}, {16, 24});
    simulated = audioClass2 ? kext_test::makeQK20() : kext_test::makeQK10();
    host = plug(simulated);
    driver = host ? driverOf(host) : nullptr;
    ASSERT_NE(driver, nullptr);
    engine = engineOf(driver);
    ASSERT_NE(engine, nullptr);
    input = static_cast<VelmorUSBAudioInputStream3*>(
        streamOf(engine->getInputStreams(), "VelmorUSBAudioInputStream3"));
    output = static_cast<VelmorUSBAudioOutputStream3*>(
        streamOf(engine->getOutputStreams(), "VelmorUSBAudioOutputStream3"));
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
    client = std::make_unique<UserClientConnection>();
    ASSERT_TRUE(client->isOpen());
    ASSERT_EQ(client->call(kext_test::kUserClientOpen), kIOReturnSuccess);
    block = reinterpret_cast<USDStatusBlock*>(client->map(kUSDBufferStatus));
    ASSERT_NE(block, nullptr);
  }
  void TearDown() override {
    client.reset();
    DriverTest::TearDown();
  }

  void start() {
    ASSERT_EQ(client->call(kext_test::kUserClientStartHardware), kIOReturnSuccess);
    inputRing = client->map(kUSDBufferInput);
    outputRing = client->map(kUSDBufferOutput, &outputBytes);
    ASSERT_NE(inputRing, nullptr);
    ASSERT_NE(outputRing, nullptr);
  }

  PatternReader reader() const {
    const IOAudioStreamFormat* format = input->getFormat();
    return PatternReader(inputRing, engine->getRingFrames(), format->fNumChannels,
                         format->fBitWidth / 8);
  }

  static std::vector<std::string> streamLogLines() {
    std::vector<std::string> lines;
    for (const std::string& line : platform::kernel::logLines()) {
      if (line.rfind("[* R ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  // The list's first stream when it is of that class (the driver's type
  // information lives in the bundle).
  static IOService* streamOf(OSArray* streams, const std::string& className) {
    auto* stream = streams ? static_cast<IOService*>(streams->getObject(0)) : nullptr;
    return stream && className == stream->getMetaClass()->getClassName() ? stream : nullptr;
  }

  std::shared_ptr<sim::SimulatedUsbDevice> simulated;
  IOUSBHostDevice* host = nullptr;
  VelmorUSBAudioDevice3* driver = nullptr;
  VelmorUSBAudioEngine3* engine = nullptr;
  VelmorUSBAudioInputStream3* input = nullptr;
  VelmorUSBAudioOutputStream3* output = nullptr;
  std::unique_ptr<UserClientConnection> client;
  USDStatusBlock* block = nullptr;
  UInt8* inputRing = nullptr;
  UInt8* outputRing = nullptr;
  uint64_t outputBytes = 0;
};

TEST_P(StreamingTest, TheInputRingReceivesThePatternContinuouslyWithItsWritePosition) {
  plugDevice(0);
  start();
  EXPECT_EQ(input->getOutstandingLists(), 64);
  EXPECT_EQ(output->getOutstandingLists(), 4);
  // The first list starts four frames (full speed) or 32 frames (high speed) on.
  clk::advance(50 * kMs);
  const PatternReader ring = reader();
  UInt32 position = block->inputWritePosition;
  const UInt64 counted = engine->m_inputSamples;
  EXPECT_GT(position, 0u);
  EXPECT_TRUE(ring.continues(1, position));
  // Past two wraps of the ring, 10 ms at a time: every frame written
  // continues the one before it, and the position follows the count.
  for (int step = 0; step < 100; ++step) {
    clk::advance(10 * kMs);
    const UInt32 now = block->inputWritePosition;
    ASSERT_TRUE(ring.continues(position, now)) << step;
    EXPECT_EQ(now, (engine->m_inputSamples) % engine->getRingFrames());
    position = now;
    EXPECT_EQ(input->getOutstandingLists(), 64);
    EXPECT_EQ(output->getOutstandingLists(), 4);
  }
  EXPECT_GT(engine->m_inputSamples - counted, 2 * engine->getRingFrames());
  EXPECT_TRUE(streamLogLines().empty());
  EXPECT_EQ(block->streamingError, 0);
}

TEST_P(StreamingTest, OutputRingAndExtensionArriveAtTheDeviceByteExact) {
  plugDevice(0);
  start();
  const UInt32 ringBytes = output->getSizeOfSampleBuffer();
  const UInt32 extension = output->getExtensionSize();
  ASSERT_EQ(outputBytes, UInt64{ringBytes} + extension);
  EXPECT_EQ(kext_test::numberProperty(output, "SizeOfExtendSampleBuffer"), extension);
  // The plug-in's side: the ring, and its first bytes again after it.
  auto first = [](UInt32 i) { return static_cast<UInt8>(i * 131 + 7); };
  auto second = [](UInt32 i) { return static_cast<UInt8>(i * 29 + 3); };
  for (UInt32 i = 0; i < ringBytes; ++i) outputRing[i] = first(i);
  for (UInt32 i = 0; i < extension; ++i) outputRing[ringBytes + i] = first(i);
  // Three quarters of a ring later the start of the ring has played and
  // been cleared: the second pass goes there, and into the extension.
  clk::advance(300 * kMs);
  const UInt32 secondPass = ringBytes / 4;
  for (UInt32 i = 0; i < secondPass; ++i) outputRing[i] = second(i);
  for (UInt32 i = 0; i < extension; ++i) outputRing[ringBytes + i] = second(i);
  clk::advance(250 * kMs);
  const sim::Bytes sent = simulated->isochronous().captured(kAudioOut);
  ASSERT_GT(sent.size(), ringBytes + secondPass);
  for (UInt32 i = 0; i < ringBytes; ++i) ASSERT_EQ(sent[i], first(i)) << i;
  for (UInt32 i = 0; i < secondPass; ++i) ASSERT_EQ(sent[ringBytes + i], second(i)) << i;
  EXPECT_EQ(simulated->isochronous().capacityViolations(), 0u);
  EXPECT_TRUE(streamLogLines().empty());
}

TEST_P(StreamingTest, TheSampleTimeAdvancesByTheRingAboutEveryFourHundredMilliseconds) {
  plugDevice(0);
  start();
  std::vector<std::pair<UInt64, UInt64>> stamps;  // sample time, host time
  for (int step = 0; step < 3000 && stamps.size() < 6; ++step) {
    clk::advance(1 * kMs);
    const UInt64 sampleTime = block->sampleTime;
    if (block->hostTimeNanos && (stamps.empty() || stamps.back().first != sampleTime)) {
      stamps.emplace_back(sampleTime, block->hostTimeNanos);
    }
  }
  ASSERT_EQ(stamps.size(), 6u);
  for (size_t i = 1; i < stamps.size(); ++i) {
    EXPECT_EQ(stamps[i].first - stamps[i - 1].first, engine->getRingFrames());
    const UInt64 interval = stamps[i].second - stamps[i - 1].second;
    EXPECT_GE(interval, 396 * kMs) << i;
    EXPECT_LE(interval, 404 * kMs) << i;
  }
}

TEST_P(StreamingTest, AStreamErrorIsFlaggedAndTheServiceTimerRestartsTheEngine) {
  plugDevice(0);
  start();
  clk::advance(50 * kMs);
  platform::kernel::clearLog();
  simulated->isochronous().scriptListStatuses(kAudioIn, {kIOReturnNotResponding});
  ASSERT_TRUE(kext_test::advanceUntil([&] { return block->streamingError == 1; }, 100 * kMs));
  EXPECT_EQ(streamLogLines(), std::vector<std::string>{"[* R I 404, 0x" + [] {
              char text[16];
              std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(kIOReturnNotResponding));
              return std::string(text);
            }() + " *]\n"});
  // The streams stop resubmitting until the timer restarts the engine.
  ASSERT_TRUE(kext_test::advanceUntil([&] { return input->getOutstandingLists() == 0; }));
  ASSERT_TRUE(kext_test::advanceUntil(
      [&] { return block->streamingError == 0 && input->getOutstandingLists() == 64; },
      2'000 * kMs));
  clk::advance(50 * kMs);
  const UInt32 position = block->inputWritePosition;
  clk::advance(50 * kMs);
  EXPECT_NE(block->inputWritePosition, position);
  EXPECT_TRUE(reader().continues(position, block->inputWritePosition));
}

TEST_P(StreamingTest, UnplugWhileStreamingIsClean) {
  plugDevice(0);
  start();
  clk::advance(50 * kMs);
  platform::kernel::clearLog();
  block = nullptr;
  unplug(host);
  plugged.clear();
  EXPECT_TRUE(streamLogLines().empty());
  EXPECT_EQ(simulated->isochronous().scheduledLists(kAudioIn), 0u);
  EXPECT_EQ(simulated->isochronous().scheduledLists(kAudioOut), 0u);
}

INSTANTIATE_TEST_SUITE_P(Devices, StreamingTest, testing::ValuesIn(kDevices),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The device's IO cycle over the real kernel driver and the simulated QK20's
// isochronous endpoints: start and stop counting, the zero time stamp, the
// device's input arriving in the host's buffer, the host's output arriving
// at the device byte-exact, the mute after a streaming error, and a device
// unplugged while it streams.
#include <CAException.h>
#include <PlatformSyslog/SystemLog.h>
#include <syslog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "DeviceFixture.h"
#include "StreamingFixture.h"
#include "USDStatusBlock.h"
#include "VelmorUSBAudioInputStream3.h"
#include "VelmorUSBAudioOutputStream3.h"
#include "sim/IsochronousEndpoints.h"

namespace halplugin_test {
namespace {

namespace clk = platform::clock;
constexpr AudioObjectPropertySelector kIsRunning = kAudioDevicePropertyDeviceIsRunning;
constexpr UInt32 kCycle = 512;

class DeviceIOTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    plugQK20(0, {48000, 44100}, bitResolutions());
    makeDevice();
    activate();
    host.TakeChanges();
    input = static_cast<VelmorUSBAudioInputStream3*>(engine->getInputStreams()->getObject(0));
    output = static_cast<VelmorUSBAudioOutputStream3*>(engine->getOutputStreams()->getObject(0));
  }

  // One resolution: both directions run at the same sample width.
  virtual std::vector<UInt32> bitResolutions() const { return {24}; }

  // The kernel's status block; its lookup enters the device's gate, so it
  // runs while the clock moves.
  USDStatusBlock* block() {
    return clk::runAdvancing([&] { return kext_test::statusBlockOf(driver); });
  }
  UInt32 running() {
    UInt32 value = 0;
    UInt32 size = 0;
    device->GetPropertyData(deviceID, 0, {kIsRunning, kAudioObjectPropertyScopeGlobal, 0}, 0,
                            nullptr, 4, size, &value);
    return value;
  }
  UInt32 inputFrameBytes() const {
    return input->getFormat()->fNumChannels * input->getFormat()->fBitWidth / 8;
  }
  UInt32 outputFrameBytes() const {
    return output->getFormat()->fNumChannels * output->getFormat()->fBitWidth / 8;
  }
  // The host's view of the device's sample time: the last wrap's time plus
  // the kernel's write position.
  Float64 kernelSampleTime() {
    Float64 sampleTime = 0;
    UInt64 hostTime = 0;
    UInt64 seed = 0;
    device->GetZeroTimeStamp(sampleTime, hostTime, seed);
    return sampleTime + block()->inputWritePosition;
  }

  // Four cycles that cross the ring's end well ahead of the kernel's read
  // position: the lists that read on past the end take the extension, so
  // the device gets them whole only if it mirrors the ring's start.
  void expectOutputArrivesByteExact() {
    clk::advance(100 * kMs);
    const UInt32 ring = engine->getRingFrames();
    const UInt32 bytes = outputFrameBytes();
    const UInt64 now = UInt64(kernelSampleTime());
    UInt64 wrap = (now / ring + 1) * ring;
    if (wrap - now < 2000) wrap += ring;
    const Float64 from = Float64(wrap - 300);
    std::vector<UInt8> played(4 * kCycle * bytes);
    for (UInt32 i = 0; i < played.size() / 4; ++i) {
      const UInt32 word = 0xA5000000u + i;
      std::memcpy(played.data() + 4 * i, &word, 4);
    }
    for (UInt32 cycle = 0; cycle < 4; ++cycle) {
      io(kAudioServerPlugInIOOperationWriteMix, kCycle, from + cycle * kCycle,
         played.data() + cycle * kCycle * bytes);
    }
    clk::advance(2 * 1000 * UInt64(ring) / 48000 * kMs);
    const sim::Bytes sent = simulated->isochronous().captured(kext_test::kAudioOut);
    EXPECT_NE(std::search(sent.begin(), sent.end(), played.begin(), played.end()), sent.end());
    EXPECT_EQ(simulated->isochronous().capacityViolations(), 0u);
  }

  VelmorUSBAudioInputStream3* input = nullptr;
  VelmorUSBAudioOutputStream3* output = nullptr;
};

TEST_F(DeviceIOTest, StartsAndStopsAreCountedAndTheFirstAndLastAreAnnounced) {
  const std::vector<RecordingHost::Changed> announced = {{deviceID, {kIsRunning}}};
  startIO();
  EXPECT_EQ(running(), 1u);
  EXPECT_EQ(host.TakeChanges(), announced);
  startIO();
  stopIO();
  EXPECT_EQ(running(), 1u);
  EXPECT_TRUE(host.TakeChanges().empty());
  stopIO();
  EXPECT_EQ(running(), 0u);
  EXPECT_EQ(host.TakeChanges(), announced);
  stopIO();
  EXPECT_EQ(running(), 0u);
  EXPECT_TRUE(host.TakeChanges().empty());
  // The kernel stopped its hardware: no further input is written.
  const USDStatusBlock* status = block();
  ASSERT_NE(status, nullptr);
  const UInt32 position = status->inputWritePosition;
  clk::advance(50 * kMs);
  EXPECT_EQ(status->inputWritePosition, position);
}

TEST_F(DeviceIOTest, TheZeroTimeStampIsTheKernelsPairWithSeedZero) {
  startIO();
  // Past two wraps of the ring.
  clk::advance(900 * kMs);
  const USDStatusBlock* status = block();
  ASSERT_NE(status, nullptr);
  Float64 sampleTime = -1;
  UInt64 hostTime = 1;
  UInt64 seed = 1;
  device->GetZeroTimeStamp(sampleTime, hostTime, seed);
  EXPECT_GE(sampleTime, 2.0 * engine->getRingFrames());
  EXPECT_EQ(sampleTime, Float64(status->sampleTime));
  EXPECT_EQ(hostTime, status->hostTimeNanos);
  EXPECT_EQ(seed, 0u);
  EXPECT_EQ(status->spinLock, kUSDLockFree);
  stopIO();
  // Unmapped after deactivation: all zero.
  deactivate();
  device->GetZeroTimeStamp(sampleTime, hostTime, seed);
  EXPECT_EQ(sampleTime, 0.0);
  EXPECT_EQ(hostTime, 0u);
}

// A word another reader or the kernel keeps taken: the read gives up with
// an error instead of spinning under the IO mutex, and takes nothing.
TEST_F(DeviceIOTest, TheZeroTimeStampGivesUpOnAWordThatStaysTaken) {
  startIO();
  clk::advance(900 * kMs);
  USDStatusBlock* status = block();
  ASSERT_NE(status, nullptr);
  for (const UInt32 holder : {UInt32(kUSDLockKernel), usdUserLock(kUSDLockOwnerLimit - 1)}) {
    SCOPED_TRACE(holder);
    __atomic_store_n(&status->spinLock, holder, __ATOMIC_SEQ_CST);
    Float64 sampleTime = -1;
    UInt64 hostTime = 1;
    UInt64 seed = 1;
    OSStatus error = 0;
    try {
      device->GetZeroTimeStamp(sampleTime, hostTime, seed);
    } catch (const CAException& exception) {
      error = exception.GetError();
    }
    EXPECT_EQ(error, kAudioHardwareUnspecifiedError);
    EXPECT_EQ(__atomic_load_n(&status->spinLock, __ATOMIC_SEQ_CST), holder);
    __atomic_store_n(&status->spinLock, kUSDLockFree, __ATOMIC_SEQ_CST);
    device->GetZeroTimeStamp(sampleTime, hostTime, seed);
    EXPECT_EQ(sampleTime, Float64(status->sampleTime));
    EXPECT_EQ(status->spinLock, kUSDLockFree);
  }
  stopIO();
}

TEST_F(DeviceIOTest, TheDevicesInputArrivesInTheHostsBuffer) {
  platform::syslog::clear();
  startIO();
  clk::advance(100 * kMs);
  // A cycle that ends where the kernel has written up to, and one that
  // wraps around the ring's end.
  const UInt32 ring = engine->getRingFrames();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    if (pass == 1) {
      // Wait until the kernel has just passed the ring's end.
      const USDStatusBlock* status = block();
      ASSERT_TRUE(kext_test::advanceUntil(
          [&] {
            const UInt32 position = status->inputWritePosition;
            return position > 100 && position < 300;
          },
          2000 * kMs));
    }
    const Float64 now = kernelSampleTime();
    std::vector<UInt8> buffer(kCycle * inputFrameBytes(), 0);
    io(kAudioServerPlugInIOOperationReadInput, kCycle, now - kCycle - 8, buffer.data());
    const kext_test::PatternReader frames(buffer.data(), kCycle, input->getFormat()->fNumChannels,
                                          input->getFormat()->fBitWidth / 8);
    // Every frame continues the one before it (the reader is cyclic).
    EXPECT_TRUE(frames.continues(1, 0));
    EXPECT_NE(frames.sample(0, 0), frames.sample(1, 0));
    const UInt64 start = UInt64(now - kCycle - 8) % ring;
    EXPECT_EQ(start + kCycle > ring, pass == 1);
  }
  // Windows the kernel has written are copied without a notice.
  EXPECT_TRUE(platform::syslog::lines().empty());
}

// A cycle whose window the kernel is still writing waits 125 microseconds
// at a time, at most 7 times and never much longer than seven eighths of
// the cycle, then copies what the ring holds.
TEST_F(DeviceIOTest, InputWaitsForTheKernelAtMostItsBound) {
  startIO();
  clk::advance(100 * kMs);
  struct Case {
    UInt32 frames;
    UInt64 longest;  // nanoseconds
    bool late;       // the kernel cannot fill the window within the bound
  };
  const Case cases[] = {{512, 7 * 125'000, true}, {32, 4 * 125'000, false}};
  platform::syslog::clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    const Float64 window = kernelSampleTime() - 10;
    std::vector<UInt8> buffer(c.frames * inputFrameBytes(), 0);
    const AudioServerPlugInIOCycleInfo cycle = cycleAt(window);
    const UInt64 before = clk::nowNanos();
    clk::runAdvancing(
        [&] {
          device->DoIOOperation(0, kAudioServerPlugInIOOperationReadInput, c.frames, cycle,
                                buffer.data(), nullptr);
        },
        125'000);
    const UInt64 waited = clk::nowNanos() - before;
    EXPECT_GE(waited, 125'000u);
    EXPECT_LE(waited, c.longest);
    // The copy went ahead.
    EXPECT_NE(buffer, std::vector<UInt8>(buffer.size(), 0));
    // A wait that reached its bound leaves one notice of what was still
    // missing; one the kernel ended in time leaves none.
    const std::vector<platform::syslog::Line> lines = platform::syslog::lines();
    if (c.late) {
      EXPECT_EQ(waited, c.longest);
    }
    if (waited < c.longest) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, LOG_NOTICE);
    int missing = 0;
    ASSERT_EQ(std::sscanf(lines[0].text.c_str(), "[* U %d,", &missing), 1) << lines[0].text;
    EXPECT_GT(missing, 0);
    EXPECT_LE(missing, int(c.frames));
    EXPECT_EQ(lines[0].text,
              "[* U " + std::to_string(missing) + ", " + std::to_string(c.frames) + ", 48000 *]\n");
    platform::syslog::clear();
  }
}

TEST_F(DeviceIOTest, TheHostsOutputArrivesAtTheDeviceByteExactAcrossTheRingEnd) {
  startIO();
  expectOutputArrivesByteExact();
}

TEST_F(DeviceIOTest, AStreamingErrorMutesUntilTheNextChange) {
  startIO();
  clk::advance(50 * kMs);
  simulated->isochronous().scriptListStatuses(kext_test::kAudioIn, {kIOReturnNotResponding});
  const USDStatusBlock* status = block();
  ASSERT_TRUE(kext_test::advanceUntil([&] { return status->streamingError == 1; }, 100 * kMs));
  std::vector<UInt8> out(kCycle * outputFrameBytes(), 0x11);
  io(kAudioServerPlugInIOOperationWriteMix, kCycle, 0, out.data());
  // Muted: input stays untouched, also after the kernel cleared its flag.
  clk::advance(3000 * kMs);
  std::vector<UInt8> in(kCycle * inputFrameBytes(), 0xAB);
  io(kAudioServerPlugInIOOperationReadInput, kCycle, kernelSampleTime() - 2 * kCycle, in.data());
  EXPECT_EQ(in, std::vector<UInt8>(in.size(), 0xAB));
  // The change that follows: 2000 ms more of mute, then copies again.
  ASSERT_EQ(performConfigChange(1, VQUSBAudioDevice::kChangeStreamingResumed), 0);
  clk::advance(1999 * kMs);
  io(kAudioServerPlugInIOOperationReadInput, kCycle, kernelSampleTime() - 2 * kCycle, in.data());
  EXPECT_EQ(in, std::vector<UInt8>(in.size(), 0xAB));
  clk::advance(1 * kMs);
  io(kAudioServerPlugInIOOperationReadInput, kCycle, kernelSampleTime() - 2 * kCycle, in.data());
  EXPECT_NE(in, std::vector<UInt8>(in.size(), 0xAB));
}

TEST_F(DeviceIOTest, AnUnpluggedDeviceStreamingIsDeactivatedCleanly) {
  startIO();
  clk::advance(50 * kMs);
  unplug(usb);
  plugged.clear();
  driver = nullptr;
  engine = nullptr;
  std::vector<UInt8> buffer(kCycle * 64, 0x5A);
  // Cycles may still run until the plug-in object hears of the removal.
  io(kAudioServerPlugInIOOperationWriteMix, kCycle, 0, buffer.data());
  deactivate();
  EXPECT_FALSE(device->IsActive());
  for (Float64 time : {0.0, 1e6, -5.0}) {
    io(kAudioServerPlugInIOOperationWriteMix, kCycle, time, buffer.data());
    io(kAudioServerPlugInIOOperationReadInput, kCycle, time, buffer.data());
  }
  EXPECT_EQ(buffer, std::vector<UInt8>(buffer.size(), 0x5A));
  // A stop after the removal does nothing.
  stopIO();
  Float64 sampleTime = 1;
  UInt64 hostTime = 1;
  UInt64 seed = 1;
  device->GetZeroTimeStamp(sampleTime, hostTime, seed);
  EXPECT_EQ(hostTime, 0u);
}

// Under two resolutions the kernel runs its input at 32-bit samples and its
// output at 16-bit: each ring has its own stream's frame size.
class MixedWidthIOTest : public DeviceIOTest {
 protected:
  std::vector<UInt32> bitResolutions() const override { return {16, 24}; }
};

// The host lays out its buffers by the formats the streams announce, so
// each stream announces its own kernel stream's sample size.
TEST_F(MixedWidthIOTest, EachStreamAnnouncesItsOwnStreamsSampleSize) {
  struct Case {
    AudioObjectID stream;
    const IOAudioStreamFormat* kernel;
  };
  const Case cases[] = {{device->GetInputStreamID(), input->getFormat()},
                        {device->GetOutputStreamID(), output->getFormat()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    const UInt32 frameBytes = c.kernel->fNumChannels * c.kernel->fBitWidth / 8;
    const AudioObjectPropertySelector current[] = {kAudioStreamPropertyPhysicalFormat,
                                                   kAudioStreamPropertyVirtualFormat};
    for (AudioObjectPropertySelector selector : current) {
      AudioStreamBasicDescription format{};
      UInt32 size = 0;
      device->GetPropertyData(c.stream, 0, {selector, kAudioObjectPropertyScopeGlobal, 0}, 0,
                              nullptr, sizeof format, size, &format);
      EXPECT_EQ(format.mBytesPerFrame, frameBytes);
      EXPECT_EQ(format.mBytesPerPacket, frameBytes);
      EXPECT_EQ(format.mBitsPerChannel, c.kernel->fBitDepth);
    }
    const AudioObjectPropertySelector available[] = {kAudioStreamPropertyAvailablePhysicalFormats,
                                                     kAudioStreamPropertyAvailableVirtualFormats};
    for (AudioObjectPropertySelector selector : available) {
      std::vector<AudioStreamRangedDescription> list(16);
      UInt32 size = 0;
      device->GetPropertyData(c.stream, 0, {selector, kAudioObjectPropertyScopeGlobal, 0}, 0,
                              nullptr, UInt32(list.size() * sizeof list[0]), size, list.data());
      list.resize(size / sizeof list[0]);
      ASSERT_FALSE(list.empty());
      for (const AudioStreamRangedDescription& entry : list) {
        EXPECT_EQ(entry.mFormat.mBytesPerFrame, frameBytes);
      }
    }
  }
}

TEST_F(MixedWidthIOTest, EachRingIsCopiedInItsOwnStreamsFrameSize) {
  ASSERT_NE(input->getFormat()->fBitWidth, output->getFormat()->fBitWidth);
  startIO();
  expectOutputArrivesByteExact();
  const Float64 now = kernelSampleTime();
  std::vector<UInt8> buffer(kCycle * inputFrameBytes(), 0);
  io(kAudioServerPlugInIOOperationReadInput, kCycle, now - kCycle - 8, buffer.data());
  const kext_test::PatternReader frames(buffer.data(), kCycle, input->getFormat()->fNumChannels,
                                        input->getFormat()->fBitWidth / 8);
  EXPECT_TRUE(frames.continues(1, 0));
  EXPECT_NE(frames.sample(0, 0), frames.sample(1, 0));
}

}  // namespace
}  // namespace halplugin_test

namespace halplugin_test {
namespace {

using DeviceStartTest = DeviceFixture;

TEST_F(DeviceStartTest, AStartTheKernelRefusesMapsAndAnnouncesNothing) {
  // Streams whose pipes cannot be had: the kernel's engine cannot start.
  addPersonality(velmor_ids::kQK20ProductId, 0, {48000, 44100}, {24});
  kext_test::installStreamFactory(true);
  simulated = kext_test::makeQK20();
  usb = plug(simulated);
  ASSERT_NE(usb, nullptr);
  makeDevice();
  activate();
  host.TakeChanges();
  RecordingStream::script().allocatePipeResult = kIOReturnNoResources;
  const OSStatus refused = platform::clock::runAdvancing([&]() -> OSStatus {
    try {
      device->StartIO();
      return 0;
    } catch (const CAException& exception) {
      return exception.GetError();
    }
  });
  EXPECT_NE(refused, 0);
  EXPECT_TRUE(host.TakeChanges().empty());
  UInt32 running = 1;
  UInt32 size = 0;
  device->GetPropertyData(deviceID, 0,
                          {kAudioDevicePropertyDeviceIsRunning, kAudioObjectPropertyScopeGlobal, 0},
                          0, nullptr, 4, size, &running);
  EXPECT_EQ(running, 0u);
  // Nothing to copy to or from, and a stop that has nothing to stop.
  std::vector<UInt8> buffer(4096, 0x5A);
  io(kAudioServerPlugInIOOperationWriteMix, 64, 0, buffer.data());
  io(kAudioServerPlugInIOOperationReadInput, 64, 0, buffer.data());
  EXPECT_EQ(buffer, std::vector<UInt8>(buffer.size(), 0x5A));
  stopIO();
  EXPECT_TRUE(host.TakeChanges().empty());
}

}  // namespace
}  // namespace halplugin_test

// Sub-devices of one kernel device streaming at once over the real kernel
// driver: each copies only its slice of the shared rings, siblings write
// disjoint bytes of the one output ring from their own threads, the mirror
// behind the ring's end follows, and THRU ignores every output.
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "SubDeviceFixture.h"
#include "USDStatusBlock.h"
#include "VQUSBAudioModelGroups.h"
#include "VelmorUSBAudioStream3.h"

namespace halplugin_test {
namespace {

namespace clk = platform::clock;
constexpr UInt32 kCycle = 512;
// 24 bits in 4-byte containers, unless a test asks for two resolutions.
constexpr UInt32 kSampleBytes = 4;

class SubDeviceIOTest : public SubDeviceFixture {
 protected:
  // Starts every sub-device, lets the kernel fill some input, and maps the
  // rings as a further connection of the kernel device sees them.
  void startAll() {
    for (VQUSBAudioDevice* subDevice : subDevices) {
      clk::runAdvancing([&] { subDevice->StartIO(); });
    }
    clk::advance(100 * kMs);
    mapRings();
  }
  void mapRings() {
    ringFrames = engine->getRingFrames();
    const IOAudioStreamFormat* input =
        static_cast<VelmorUSBAudioStream3*>(engine->getInputStreams()->getObject(0))->getFormat();
    const IOAudioStreamFormat* output =
        static_cast<VelmorUSBAudioStream3*>(engine->getOutputStreams()->getObject(0))->getFormat();
    inputSampleBytes = input->fBitWidth / 8;
    outputSampleBytes = output->fBitWidth / 8;
    inputFrameBytes = input->fNumChannels * inputSampleBytes;
    outputFrameBytes = output->fNumChannels * outputSampleBytes;
    connection = std::make_unique<kext_test::UserClientConnection>();
    outputRing = connection->map(2, &outputBytes);
    inputRing = connection->map(1);
    ASSERT_NE(outputRing, nullptr);
    ASSERT_NE(inputRing, nullptr);
    extensionBytes = UInt32(outputBytes - UInt64{ringFrames} * outputFrameBytes);
  }
  void stopAll() {
    for (VQUSBAudioDevice* subDevice : subDevices) {
      clk::runAdvancing([&] { subDevice->StopIO(); });
    }
  }

  // A rate change made through the second sub-device: every sub-device
  // hears the kernel's message on its own port, asks for its own kernel
  // format change and takes the new rate when it makes it.
  void expectEverySiblingHearsARateChange(UInt64 rate) {
    host.TakeRequests();
    const OSStatus status = clk::runAdvancing([&]() -> OSStatus {
      try {
        subDevices[1]->PerformConfigChange(
            rate, reinterpret_cast<void*>(uintptr_t{VQUSBAudioDevice::kChangeSampleRate}));
        return 0;
      } catch (const CAException& exception) {
        return exception.GetError();
      }
    });
    ASSERT_EQ(status, 0);
    std::vector<RecordingHost::Request> requests;
    const auto heardByAll = [&] {
      for (const RecordingHost::Request& request : host.TakeRequests()) requests.push_back(request);
      return std::all_of(subDevices.begin(), subDevices.end(), [&](VQUSBAudioDevice* subDevice) {
        return std::count(requests.begin(), requests.end(),
                          RecordingHost::Request{subDevice->GetObjectID(), rate,
                                                 VQUSBAudioDevice::kChangeKernelFormat}) == 1;
      });
    };
    EXPECT_TRUE(kext_test::advanceUntil(heardByAll, 2000 * kMs));
    for (VQUSBAudioDevice* subDevice : subDevices) {
      clk::runAdvancing([&] {
        subDevice->PerformConfigChange(
            rate, reinterpret_cast<void*>(uintptr_t{VQUSBAudioDevice::kChangeKernelFormat}));
      });
      EXPECT_EQ(subDevice->GetSampleRateShadow(), rate);
    }
  }

  // A cycle's buffer of one sub-device: words tagged in the top byte.
  static std::vector<UInt8> tagged(UInt8 tag, UInt32 channels) {
    std::vector<UInt8> buffer(kCycle * channels * kSampleBytes);
    for (UInt32 i = 0; i < buffer.size() / 4; ++i) {
      const UInt32 word = (UInt32{tag} << 24) | i;
      std::memcpy(buffer.data() + 4 * i, &word, 4);
    }
    return buffer;
  }
  static void io(VQUSBAudioDevice* subDevice, UInt32 operation, Float64 sampleTime, void* buffer) {
    AudioServerPlugInIOCycleInfo cycle{};
    cycle.mInputTime.mSampleTime = sampleTime;
    cycle.mOutputTime.mSampleTime = sampleTime;
    subDevice->DoIOOperation(0, operation, kCycle, cycle, buffer, nullptr);
  }
  // A window the kernel has written in full.
  Float64 writtenWindow() {
    Float64 sampleTime = 0;
    UInt64 hostTime = 0;
    UInt64 seed = 0;
    subDevices.front()->GetZeroTimeStamp(sampleTime, hostTime, seed);
    const USDStatusBlock* status =
        clk::runAdvancing([&] { return kext_test::statusBlockOf(driver); });
    return sampleTime + status->inputWritePosition - kCycle - 8;
  }

  // The bytes of ring frame f from channel c on.
  const UInt8* outputAt(UInt32 frame, UInt32 channel) const {
    return outputRing + frame * outputFrameBytes + channel * outputSampleBytes;
  }
  const UInt8* inputAt(UInt32 frame, UInt32 channel) const {
    return inputRing + frame * inputFrameBytes + channel * inputSampleBytes;
  }

  std::unique_ptr<kext_test::UserClientConnection> connection;
  UInt32 ringFrames = 0;
  UInt8* outputRing = nullptr;
  UInt8* inputRing = nullptr;
  uint64_t outputBytes = 0;
  UInt32 extensionBytes = 0;
  UInt32 inputSampleBytes = 0;
  UInt32 outputSampleBytes = 0;
  UInt32 inputFrameBytes = 0;
  UInt32 outputFrameBytes = 0;
};

// Two system pairs and the multichannel part behind them, each on its own
// IO thread, over a window that crosses the ring's end.
TEST_F(SubDeviceIOTest, SiblingsStreamingAtOnceWriteDisjointSlicesOfTheSharedRings) {
  plugInterface("DJ7", velmor_ids::kDJ7AudioViewProductIds[0], 0);
  makeSubDevices({{'S', 0}, {'S', 1}, {'A', 2}});
  startAll();
  ASSERT_FALSE(HasFatalFailure());
  struct Slice {
    VQUSBAudioDevice* subDevice;
    UInt32 first;  // channel, from 0
    UInt32 channels;
    std::vector<UInt8> played;
    std::vector<UInt8> recorded;
  };
  std::vector<Slice> slices = {{subDevices[0], 0, 2, tagged(0x10, 2), {}},
                               {subDevices[1], 2, 2, tagged(0x20, 2), {}},
                               {subDevices[2], 4, 4, tagged(0x30, 4), {}}};
  const Float64 output = Float64(ringFrames) * 3 - 100;
  const Float64 input = writtenWindow();
  {
    std::vector<std::thread> threads;
    for (Slice& slice : slices) {
      slice.recorded.assign(slice.played.size(), 0);
      threads.emplace_back([&slice, output, input] {
        io(slice.subDevice, kAudioServerPlugInIOOperationWriteMix, output, slice.played.data());
        io(slice.subDevice, kAudioServerPlugInIOOperationReadInput, input, slice.recorded.data());
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  const UInt32 outputStart = UInt32(UInt64(output) % ringFrames);
  const UInt32 inputStart = UInt32(UInt64(input) % ringFrames);
  const UInt32 mirrored = extensionBytes / outputFrameBytes;
  ASSERT_GT(mirrored, 0u);
  for (const Slice& slice : slices) {
    SCOPED_TRACE(slice.first);
    const UInt32 bytes = slice.channels * kSampleBytes;
    for (UInt32 i = 0; i < kCycle; ++i) {
      const UInt32 frame = (outputStart + i) % ringFrames;
      ASSERT_EQ(std::memcmp(outputAt(frame, slice.first), slice.played.data() + i * bytes, bytes),
                0)
          << "output frame " << i;
      if (frame < mirrored) {
        ASSERT_EQ(std::memcmp(outputAt(ringFrames + frame, slice.first),
                              slice.played.data() + i * bytes, bytes),
                  0)
            << "mirror of frame " << i;
      }
      const UInt32 from = (inputStart + i) % ringFrames;
      ASSERT_EQ(std::memcmp(inputAt(from, slice.first), slice.recorded.data() + i * bytes, bytes),
                0)
          << "input frame " << i;
    }
  }
  // The input is the kernel's, not left as it was.
  EXPECT_NE(slices[1].recorded, std::vector<UInt8>(slices[1].recorded.size(), 0));
  stopAll();
}

TEST_F(SubDeviceIOTest, ThruReadsItsInputSliceAndIgnoresOutput) {
  std::vector<std::string> inputNames;
  for (int channel = 1; channel <= 8; ++channel) {
    inputNames.push_back(channel == 6 ? "NA" : "In " + std::to_string(channel));
  }
  plugInterface("TK7Z", vqusbaudio::kDawThruModelIDs[0], kPublishChannelNames, inputNames,
                inputNames);
  makeSubDevices({{'D', 0}, {'I', 1}});
  VQUSBAudioDevice* daw = subDevices[0];
  VQUSBAudioDevice* thru = subDevices[1];
  bool willDo = false;
  bool inPlace = false;
  thru->WillDoIOOperation(kAudioServerPlugInIOOperationWriteMix, willDo, inPlace);
  EXPECT_TRUE(willDo);
  startAll();
  ASSERT_FALSE(HasFatalFailure());
  const Float64 output = Float64(ringFrames) * 2 - 40;
  std::vector<UInt8> dawOutput = tagged(0x44, 2);
  io(daw, kAudioServerPlugInIOOperationWriteMix, output, dawOutput.data());
  const std::vector<UInt8> before(outputRing, outputRing + outputBytes);
  // Whatever THRU is handed to play, the ring stays as the DAW part left it.
  std::vector<UInt8> thruOutput = tagged(0x55, 8);
  io(thru, kAudioServerPlugInIOOperationWriteMix, output, thruOutput.data());
  io(thru, kAudioServerPlugInIOOperationWriteMix, 0, thruOutput.data());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), outputRing));
  const UInt32 start = UInt32(UInt64(output) % ringFrames);
  for (UInt32 i = 0; i < kCycle; ++i) {
    ASSERT_EQ(std::memcmp(outputAt((start + i) % ringFrames, 0), dawOutput.data() + i * 8, 8), 0);
  }
  // THRU's input: channels 3 to 5, before the "NA" of channel 6.
  const Float64 input = writtenWindow();
  constexpr UInt32 kThruChannels = 3;
  std::vector<UInt8> recorded(kCycle * kThruChannels * kSampleBytes + 16, 0xEE);
  io(thru, kAudioServerPlugInIOOperationReadInput, input, recorded.data());
  const UInt32 from = UInt32(UInt64(input) % ringFrames);
  for (UInt32 i = 0; i < kCycle; ++i) {
    ASSERT_EQ(std::memcmp(inputAt((from + i) % ringFrames, 2), recorded.data() + i * 12, 12), 0)
        << i;
  }
  // Nothing past the slice's frames.
  EXPECT_EQ(std::vector<UInt8>(recorded.end() - 16, recorded.end()), std::vector<UInt8>(16, 0xEE));
  stopAll();
}

// Under two resolutions the kernel runs its input at 8 channels of 32-bit
// samples and its output at 2 channels of 16-bit: each slice is sized by its
// own ring's samples, so pair 0 plays into the narrower ring, and pair 1,
// whose channels that ring does not have, changes nothing.
TEST_F(SubDeviceIOTest, EachSliceFollowsItsOwnRingsSampleSize) {
  plugInterface("DJ7", velmor_ids::kDJ7AudioViewProductIds[0], 0, {}, {}, {16, 24});
  makeSubDevices({{'S', 0}, {'S', 1}});
  startAll();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NE(inputSampleBytes, outputSampleBytes);
  ASSERT_EQ(outputFrameBytes, 2 * outputSampleBytes);
  VQUSBAudioDevice* pair = subDevices[0];
  const auto format = value<AudioStreamBasicDescription>(
      pair, pair->GetOutputStreamID(),
      {kAudioStreamPropertyPhysicalFormat, kAudioObjectPropertyScopeGlobal, 0});
  ASSERT_EQ(format.mBytesPerFrame, outputFrameBytes);
  std::vector<UInt8> played(kCycle * format.mBytesPerFrame);
  for (size_t i = 0; i < played.size(); ++i) played[i] = UInt8(0x80 | (i % 0x7F));
  const Float64 output = Float64(ringFrames) + 64;
  io(pair, kAudioServerPlugInIOOperationWriteMix, output, played.data());
  const UInt32 start = UInt32(UInt64(output) % ringFrames);
  ASSERT_EQ(std::memcmp(outputAt(start, 0), played.data(), played.size()), 0);
  const std::vector<UInt8> before(outputRing, outputRing + outputBytes);
  io(subDevices[1], kAudioServerPlugInIOOperationWriteMix, output, played.data());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), outputRing));
  std::vector<UInt8> recorded(kCycle * 2 * inputSampleBytes);
  const Float64 input = writtenWindow();
  io(pair, kAudioServerPlugInIOOperationReadInput, input, recorded.data());
  const UInt32 from = UInt32(UInt64(input) % ringFrames);
  for (UInt32 i = 0; i < kCycle; ++i) {
    ASSERT_EQ(std::memcmp(inputAt((from + i) % ringFrames, 0),
                          recorded.data() + i * 2 * inputSampleBytes, 2 * inputSampleBytes),
              0)
        << i;
  }
  stopAll();
}

// One sibling stopping and starting again and again while another plays:
// the kernel counts starts across connections, so the hardware runs on for
// the one still playing, whose slice keeps arriving in the output ring, and
// the kernel keeps writing input after the sibling's last stop.
TEST_F(SubDeviceIOTest, ASiblingStoppingAndStartingLeavesTheOtherPlaying) {
  plugInterface("DJ7", velmor_ids::kDJ7AudioViewProductIds[0], 0);
  makeSubDevices({{'S', 0}, {'S', 1}});
  startAll();
  ASSERT_FALSE(HasFatalFailure());
  VQUSBAudioDevice* playing = subDevices[0];
  VQUSBAudioDevice* sibling = subDevices[1];
  const Float64 output = Float64(ringFrames) + 32;
  const UInt32 start = UInt32(UInt64(output) % ringFrames);
  const auto landed = [&](const std::vector<UInt8>& played) {
    for (UInt32 i = 0; i < kCycle; ++i) {
      if (std::memcmp(outputAt((start + i) % ringFrames, 0), played.data() + i * 8, 8) != 0) {
        return false;
      }
    }
    return true;
  };
  std::atomic<bool> restarting{true};
  std::thread restarts([&] {
    for (int round = 0; round < 20; ++round) {
      clk::runAdvancing([&] { sibling->StopIO(); });
      clk::runAdvancing([&] { sibling->StartIO(); });
    }
    restarting = false;
  });
  std::vector<UInt8> played;
  for (UInt8 tag = 1; restarting; ++tag) {
    played = tagged(tag, 2);
    io(playing, kAudioServerPlugInIOOperationWriteMix, output, played.data());
    EXPECT_TRUE(landed(played)) << int(tag);
  }
  restarts.join();
  clk::runAdvancing([&] { sibling->StopIO(); });
  const auto inputPosition = [&] {
    return clk::runAdvancing([&] { return kext_test::statusBlockOf(driver)->inputWritePosition; });
  };
  const UInt32 before = inputPosition();
  clk::advance(50 * kMs);
  EXPECT_NE(inputPosition(), before);
  played = tagged(0x77, 2);
  io(playing, kAudioServerPlugInIOOperationWriteMix, output, played.data());
  EXPECT_TRUE(landed(played));
  stopAll();
}

// A rate change through one sibling makes the kernel allocate new rings
// while the other still streams: until it makes its own change, that
// sibling copies to and from the rings it mapped, which stay its to use;
// restarted after its change, its output lands in the kernel's new ring.
TEST_F(SubDeviceIOTest, ASiblingsRateChangeLeavesTheOthersMappedRingsSafe) {
  plugInterface("DJ7", velmor_ids::kDJ7AudioViewProductIds[0], 0);
  makeSubDevices({{'S', 0}, {'S', 1}});
  startAll();
  ASSERT_FALSE(HasFatalFailure());
  VQUSBAudioDevice* playing = subDevices[0];
  ASSERT_EQ(clk::runAdvancing([&]() -> OSStatus {
              try {
                subDevices[1]->PerformConfigChange(
                    44100, reinterpret_cast<void*>(uintptr_t{VQUSBAudioDevice::kChangeSampleRate}));
                return 0;
              } catch (const CAException& exception) {
                return exception.GetError();
              }
            }),
            0);
  std::vector<UInt8> played = tagged(0x21, 2);
  std::vector<UInt8> recorded(played.size());
  io(playing, kAudioServerPlugInIOOperationWriteMix, 64, played.data());
  clk::runAdvancing(
      [&] { io(playing, kAudioServerPlugInIOOperationReadInput, 64, recorded.data()); });
  for (VQUSBAudioDevice* subDevice : subDevices) {
    clk::runAdvancing([&] {
      subDevice->StopIO();
      subDevice->PerformConfigChange(
          44100, reinterpret_cast<void*>(uintptr_t{VQUSBAudioDevice::kChangeKernelFormat}));
      subDevice->StartIO();
    });
  }
  clk::advance(2100 * kMs);
  connection.reset();
  mapRings();
  ASSERT_FALSE(HasFatalFailure());
  played = tagged(0x22, 2);
  const Float64 output = Float64(ringFrames) + 16;
  io(playing, kAudioServerPlugInIOOperationWriteMix, output, played.data());
  const UInt32 start = UInt32(UInt64(output) % ringFrames);
  for (UInt32 i = 0; i < kCycle; ++i) {
    ASSERT_EQ(std::memcmp(outputAt((start + i) % ringFrames, 0), played.data() + i * 8, 8), 0) << i;
  }
  stopAll();
}

// A multichannel part that sits behind every channel has an empty slice:
// streams of 0 channels and copies of nothing.
TEST_F(SubDeviceIOTest, AnEmptySliceCopiesNothing) {
  plugInterface("DJ7", velmor_ids::kDJ7AudioViewProductIds[0], 0);
  makeSubDevices({{'A', 4}});
  VQUSBAudioDevice* multichannel = subDevices[0];
  const auto format = value<AudioStreamBasicDescription>(
      multichannel, multichannel->GetInputStreamID(),
      {kAudioStreamPropertyVirtualFormat, kAudioObjectPropertyScopeGlobal, 0});
  EXPECT_EQ(format.mChannelsPerFrame, 0u);
  EXPECT_EQ(format.mBytesPerFrame, 0u);
  EXPECT_EQ(size(multichannel, multichannel->GetObjectID(),
                 {kAudioDevicePropertyPreferredChannelLayout, kAudioObjectPropertyScopeOutput, 0}),
            12u);
  startAll();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<UInt8> before(outputRing, outputRing + outputBytes);
  std::vector<UInt8> buffer(kCycle * 64, 0x3C);
  io(multichannel, kAudioServerPlugInIOOperationWriteMix, 100, buffer.data());
  io(multichannel, kAudioServerPlugInIOOperationReadInput, writtenWindow(), buffer.data());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), outputRing));
  EXPECT_EQ(buffer, std::vector<UInt8>(buffer.size(), 0x3C));
  stopAll();
}

// A rate change made through one sibling changes the kernel device for all:
// each hears the kernel's message on its own port and asks for its own
// kernel format change.
TEST_F(SubDeviceIOTest, ARateChangeThroughOneSiblingReachesEverySibling) {
  plugInterface("LM2V", vqusbaudio::kStreamVoiceAuxModelIDs[0], 0);
  makeSubDevices({{'S', 0}, {'S', 1}, {'S', 2}, {'A', 3}});
  expectEverySiblingHearsARateChange(44100);
}

// The kernel takes four notification ports per device: the four parts of
// the aux interface made again, as a restarted audio server makes them,
// each get theirs back.
TEST_F(SubDeviceIOTest, AFourPartInterfaceMadeAgainHearsTheKernelOnEveryPort) {
  plugInterface("LM2V", vqusbaudio::kStreamVoiceAuxModelIDs[0], 0);
  const std::vector<SubDeviceKind> layout = {{'S', 0}, {'S', 1}, {'S', 2}, {'A', 3}};
  makeSubDevices(layout);
  removeSubDevices();
  DrainGlobalSerialQueue();
  makeSubDevices(layout);
  expectEverySiblingHearsARateChange(44100);
}

}  // namespace
}  // namespace halplugin_test

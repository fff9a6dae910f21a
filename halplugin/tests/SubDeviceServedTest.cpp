// A sub-device through the audio server, end to end: the staged plug-in,
// loaded by the server over the real kernel driver, finds a split
// streaming-and-voice interface and publishes its sub-devices, and an
// application that plays a file-sized buffer through system pair 1 and
// records one back through the server's IO cycles, checked sample for
// sample at the device.
#include <CoreAudio/AudioHardware.h>

#include <algorithm>
#include <mutex>

#include "ServedSubDeviceFixture.h"
#include "USDStatusBlock.h"
#include "VQUSBAudioModelGroups.h"
#include "sim/IsochronousEndpoints.h"

namespace halplugin_test {
namespace {

namespace clk = platform::clock;
constexpr UInt32 kCycle = platform::coreaudio::AudioServer::kIOBufferFrames;
constexpr UInt32 kCycles = 12;
// The pair's two channels of 4-byte samples, and the device's eight.
constexpr UInt32 kPairFrameBytes = 8;
constexpr UInt32 kDeviceFrameBytes = 32;
constexpr UInt32 kPairFirstChannel = 2;

// Plays the file a cycle at a time and appends what each cycle records.
struct Application {
  std::mutex lock;
  std::vector<UInt8> file;
  size_t playedCycles = 0;
  std::vector<UInt8> recorded;
  std::vector<UInt64> inputTimes;  // each cycle's

  static OSStatus proc(AudioObjectID, const AudioTimeStamp*, const AudioBufferList* input,
                       const AudioTimeStamp* inputTime, AudioBufferList* output,
                       const AudioTimeStamp*, void* data) {
    auto* self = static_cast<Application*>(data);
    std::lock_guard hold(self->lock);
    const auto* in = static_cast<const UInt8*>(input->mBuffers[0].mData);
    self->recorded.insert(self->recorded.end(), in, in + input->mBuffers[0].mDataByteSize);
    self->inputTimes.push_back(UInt64(inputTime->mSampleTime));
    const size_t bytes = output->mBuffers[0].mDataByteSize;
    const size_t from = self->playedCycles * bytes;
    if (from + bytes <= self->file.size()) {
      std::memcpy(output->mBuffers[0].mData, self->file.data() + from, bytes);
      ++self->playedCycles;
    }
    return 0;
  }
};

class SubDeviceServedTest : public ServedSubDeviceFixture {
 protected:
  void SetUp() override {
    ServedSubDeviceFixture::SetUp();
    // The output safety offset covers the 80 ms the kernel reads ahead.
    plugProfile(sim::mixerUsbProfile("DJ7", velmor_ids::kUsbVendorId,
                                     velmor_ids::kDJ7AudioViewProductIds[0]),
                kSplitIntoSubDevices, {}, {}, {24}, {{"SampleOffsetO", {4800, 4410}}});
    startServer();
    ASSERT_EQ(served->registry.devices().size(), 3u);
  }
};

TEST_F(SubDeviceServedTest, AnApplicationPlaysAndRecordsAFileThroughASystemPair) {
  const std::string uid = kext_test::stringProperty(driver, "device UID") + ":System:1";
  const AudioObjectID pair = served->deviceWithUID(uid.c_str());
  ASSERT_NE(pair, kAudioObjectUnknown);
  Application application;
  application.file.resize(size_t{kCycles} * kCycle * kPairFrameBytes);
  for (size_t i = 0; i < application.file.size() / 4; ++i) {
    const UInt32 word = 0x5A000000u | UInt32(i);
    std::memcpy(application.file.data() + 4 * i, &word, 4);
  }
  AudioDeviceIOProcID procID = nullptr;
  ASSERT_EQ(AudioDeviceCreateIOProcID(pair, Application::proc, &application, &procID), 0);
  ASSERT_EQ(clk::runAdvancing([&] { return AudioDeviceStart(pair, procID); }), 0);
  // One cycle per wrap keeps the cycles apart; each reads one buffer and
  // the safety offset behind the device's time and writes ahead of it.
  const USDStatusBlock* status =
      clk::runAdvancing([&] { return kext_test::statusBlockOf(driver); });
  ASSERT_TRUE(kext_test::advanceUntil(
      [&] { return status->inputWritePosition > kCycle + 100 && status->inputWritePosition < 900; },
      2000 * kMs));
  const UInt64 wrap = UInt64(engine->getRingFrames()) * 1000 / 48000 * kMs;
  for (UInt32 cycle = 0; cycle < kCycles; ++cycle) {
    ASSERT_TRUE(clk::runAdvancing([&] { return served->server->runIOCycle(pair); }));
    clk::advance(wrap);
  }
  clk::advance(wrap);
  EXPECT_EQ(clk::runAdvancing([&] { return AudioDeviceStop(pair, procID); }), 0);
  EXPECT_EQ(AudioDeviceDestroyIOProcID(pair, procID), 0);

  // Recorded: each cycle is the device's own input on channels 3 and 4,
  // frame after frame from the cycle's input time.
  std::lock_guard hold(application.lock);
  ASSERT_EQ(application.playedCycles, kCycles);
  const std::vector<UInt64>& cycleFrames = application.inputTimes;
  ASSERT_EQ(cycleFrames.size(), size_t{kCycles});
  ASSERT_EQ(application.recorded.size(), application.file.size());
  for (UInt32 cycle = 0; cycle < kCycles; ++cycle) {
    for (UInt32 frame = 0; frame < kCycle; ++frame) {
      for (UInt32 channel = 0; channel < 2; ++channel) {
        UInt32 sample = 0;
        std::memcpy(&sample,
                    application.recorded.data() +
                        (size_t{cycle} * kCycle + frame) * kPairFrameBytes + 4 * channel,
                    4);
        ASSERT_EQ(sample, sim::IsochronousEndpoints::patternSample(cycleFrames[cycle] + frame,
                                                                   kPairFirstChannel + channel))
            << "cycle " << cycle << " frame " << frame;
      }
    }
  }
  // Played: the file arrives at the device's OUT endpoint on channels 3 and
  // 4, in order and whole, with the pair's neighbours untouched.
  const sim::Bytes sent = simulated->isochronous().captured(kext_test::kAudioOut);
  std::vector<UInt8> pairChannels;
  for (size_t at = 0; at + kDeviceFrameBytes <= sent.size(); at += kDeviceFrameBytes) {
    const auto frame = sent.begin() + at;
    pairChannels.insert(pairChannels.end(), frame + kPairFirstChannel * 4,
                        frame + kPairFirstChannel * 4 + kPairFrameBytes);
    EXPECT_TRUE(std::all_of(frame, frame + kPairFirstChannel * 4, [](UInt8 b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(frame + kPairFirstChannel * 4 + kPairFrameBytes,
                            frame + kDeviceFrameBytes, [](UInt8 b) { return b == 0; }));
  }
  std::vector<UInt8> arrived;
  for (size_t at = 0; at + 4 <= pairChannels.size(); at += 4) {
    UInt32 word = 0;
    std::memcpy(&word, pairChannels.data() + at, 4);
    // A cycle's samples, once each; the silence between cycles is dropped.
    if ((word >> 24) == 0x5A) {
      arrived.insert(arrived.end(), pairChannels.begin() + at, pairChannels.begin() + at + 4);
    }
  }
  EXPECT_EQ(arrived, application.file);
}

}  // namespace
}  // namespace halplugin_test

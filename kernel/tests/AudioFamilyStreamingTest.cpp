// The audio family front-end end to end: the family stand-in's IO driver
// mixes and reads through the engine's conversions, and the streams'
// isochronous transfers carry the rings to and from a simulated Audio
// Class 2.0 device on the virtual clock.
#include <IOKit/audio/IOAudioStream.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformClock/RunAdvancing.h>
#include <gtest/gtest.h>
#include <libkern/c++/OSNumber.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "FrontEndDeviceFixture.h"
#include "ToneClient.h"
#include "VelmorDeviceIds.h"
#include "VelmorUSBAudioConfiguration3.h"
#include "VelmorUSBAudioDevice2.h"
#include "VelmorUSBAudioEngine2.h"
#include "VelmorUSBAudioInputStream.h"
#include "VelmorUSBAudioInterface3.h"
#include "VelmorUSBAudioOutputStream.h"
#include "VelmorUSBAudioSampleConversion.h"
#include "VelmorUSBAudioStreamControl.h"
#include "sim/AudioDeviceSets.h"
#include "sim/UsbBus.h"

namespace clk = platform::clock;

namespace {

constexpr UInt32 kRate = 48000;
constexpr UInt64 kMs = 1'000'000;
// The simulated device's stereo 16-bit output setting and its 8-channel
// input of 24 bits in 4 bytes.
constexpr uint8_t kAudioOut = 0x01;
constexpr uint8_t kAudioIn = 0x82;
constexpr UInt32 kOutputTag = 0x0201;
constexpr UInt32 kInputTag = 0x0102;
constexpr UInt32 kInputChannels = 8;
constexpr UInt32 kListFrames = kRate / 1000 * 20;

IOAudioStreamFormat pcm(UInt32 channels, UInt8 depth, UInt8 width, UInt32 tag) {
  return IOAudioStreamFormat{channels,
                             kIOAudioStreamSampleFormatLinearPCM,
                             kIOAudioStreamNumericRepresentationSignedInt,
                             depth,
                             width,
                             kIOAudioStreamAlignmentLowByte,
                             kIOAudioStreamByteOrderLittleEndian,
                             1,
                             tag};
}

class AudioFamilyStreamingTest : public testing::Test {
 protected:
  void SetUp() override {
    clk::useVirtualClock();
    bus = std::make_unique<sim::UsbBus>();
    sim::UsbDeviceProfile profile =
        sim::audioClass2Device(sim::AudioClass2Variant::Standard, velmor_ids::kUsbVendorId);
    profile.productID = velmor_ids::kQK20ProductId;
    simulated = std::make_shared<sim::SimulatedUsbDevice>(profile);
    simulated->responder().setSampleRate(kRate);
    simulated->responder().setClock(0x29, kRate, {{44100, 48000, 0}});
    clk::runAdvancing([&] { usb = bus->plug(simulated); });
    ASSERT_NE(usb, nullptr);
    OSDictionary* personality = OSDictionary::withCapacity(1);
    OSArray* rates = frontend_test::numbers({44100, 48000});
    personality->setObject("SampleRates", rates);
    rates->release();
    // Longer first packets shift the lists off the ring's multiples, so
    // some run past its end.
    OSNumber* adjust = OSNumber::withNumber(3, 32);
    personality->setObject("AdjustStartSamples", adjust);
    adjust->release();
    device = new VelmorUSBAudioDevice2;
    ASSERT_TRUE(device->init(personality));
    personality->release();
    bool started = false;
    clk::runAdvancing([&] { started = device->start(usb); });
    ASSERT_TRUE(started);
    engine = device->getCurrentAudioEngine();
    ASSERT_NE(engine, nullptr);
    const IOAudioSampleRate rate{kRate, 0};
    engine->setSampleRate(&rate);
    // The family writes ahead of the erase head, which moves once per
    // completed list (20 ms) and trails the device by up to a list: the
    // offset covers two.
    engine->setOutputSampleOffset(2 * kListFrames + 48);
    engine->setInputSampleOffset(49);
  }
  void addStreams() {
    output = OSDynamicCast(VelmorUSBAudioOutputStream,
                           addStream(kIOAudioStreamDirectionOutput, pcm(2, 16, 16, kOutputTag)));
    input = OSDynamicCast(
        VelmorUSBAudioInputStream,
        addStream(kIOAudioStreamDirectionInput, pcm(kInputChannels, 24, 32, kInputTag)));
    ASSERT_NE(output, nullptr);
    ASSERT_NE(input, nullptr);
  }
  void TearDown() override {
    if (engine) clk::runAdvancing([&] { engine->stopClient(&client); });
    if (device) {
      clk::runAdvancing([&] { device->stop(usb); });
      device->release();
    }
    if (usb) clk::runAdvancing([&] { bus->unplug(usb); });
  }
  // The engine's stream on the format's interface, offering the format at
  // every rate and set to it; null on failure.
  VelmorUSBAudioStream2* addStream(IOAudioStreamDirection direction,
                                   const IOAudioStreamFormat& format) {
    const UInt8 interfaceNumber = format.fDriverTag & 0xFF;
    auto* setting =
        device->getConfiguration()->getInterface(interfaceNumber, format.fDriverTag >> 8);
    if (!setting) return nullptr;
    VelmorUSBAudioStream2* stream =
        engine->createAudioStream(setting->getInterfaceDescriptor(), direction, 1);
    if (!stream) return nullptr;
    stream->setSavedFormat(&format);
    stream->replaceAvailableFormats(format.fNumChannels, format.fDriverTag,
                                    device->getSampleRateArray());
    const IOReturn added = engine->addAudioStream(stream);
    stream->release();
    if (added != kIOReturnSuccess) return nullptr;
    IOReturn result = kIOReturnError;
    clk::runAdvancing([&] { result = stream->setFormat(&format, true); });
    return result == kIOReturnSuccess ? stream : nullptr;
  }
  void startClient() {
    IOReturn result = kIOReturnError;
    clk::runAdvancing([&] { result = engine->startClient(&client); });
    ASSERT_EQ(result, kIOReturnSuccess);
  }
  void advanceMs(int ms) {
    for (int i = 0; i < ms; ++i) clk::advance(kMs);
  }
  std::vector<SInt16> played() const {
    const sim::Bytes bytes = simulated->isochronous().captured(kAudioOut);
    std::vector<SInt16> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<SInt16>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    return samples;
  }
  static size_t firstSound(const std::vector<SInt16>& samples, size_t from = 0) {
    size_t i = from;
    while (i < samples.size() && samples[i] == 0) ++i;
    return i;
  }

  std::unique_ptr<sim::UsbBus> bus;
  std::shared_ptr<sim::SimulatedUsbDevice> simulated;
  IOUSBHostDevice* usb = nullptr;
  VelmorUSBAudioDevice2* device = nullptr;
  VelmorUSBAudioEngine2* engine = nullptr;
  VelmorUSBAudioOutputStream* output = nullptr;
  VelmorUSBAudioInputStream* input = nullptr;
  ToneClient client{kInputChannels};
};

TEST_F(AudioFamilyStreamingTest, AToneReachesTheDevicesOutputSampleExactAcrossTheRingsWrap) {
  ASSERT_NO_FATAL_FAILURE(addStreams());
  startClient();
  // The ring holds 0.4 s: a second of play wraps it twice.
  advanceMs(1000);
  const std::vector<SInt16> samples = played();
  const size_t start = firstSound(samples);
  const size_t checked = 2 * 48 * 800;
  ASSERT_LT(start + checked, samples.size()) << "800 ms of the tone reached the device";
  EXPECT_GT(output->getSizeOfExtendSampleBuffer(), 0u) << "a list ran past the ring's end";
  // The tone's first frame (0, -0) is silent; its second is the first heard.
  for (size_t i = 0; i < checked; i += 2) {
    const UInt32 n = static_cast<UInt32>(i / 2 + 1);
    ASSERT_EQ(samples[start + i], encoded16(ToneClient::tone(n))) << i;
    ASSERT_EQ(samples[start + i + 1], encoded16(-ToneClient::tone(n))) << i;
  }
}

// The engine's stop and start around the one-shot leave it running for the
// client: the device's output goes on after it.
TEST_F(AudioFamilyStreamingTest, AOneShotOnARunningEngineLeavesItRunning) {
  ASSERT_NO_FATAL_FAILURE(addStreams());
  startClient();
  advanceMs(100);
  EXPECT_EQ(clk::runAdvancing([&] { return engine->startAudioEngineOneShot(100, 50); }),
            kIOReturnSuccess);
  EXPECT_EQ(engine->getState(), kIOAudioEngineRunning);
  const size_t before = played().size();
  advanceMs(200);
  EXPECT_GT(played().size(), before + 2 * 48 * 150) << "the streams run again";
}

TEST_F(AudioFamilyStreamingTest, TheDevicesCounterPatternArrivesInTheFloatInput) {
  ASSERT_NO_FATAL_FAILURE(addStreams());
  startClient();
  advanceMs(1000);
  const std::vector<float> received = client.takeReceived();
  ASSERT_GT(received.size(), kInputChannels * 48 * 800);
  // 32-bit samples become floats of value · 2^-31; the pattern is n·64 + c.
  const auto sample = [](float x) {
    return static_cast<UInt32>(static_cast<SInt64>(std::llround(double{x} * 2147483648.0)));
  };
  // Reads before the device's first packets see the erased ring.
  size_t start = 0;
  while (start < received.size() && sample(received[start + 1]) == 0) start += kInputChannels;
  ASSERT_LT(start + kInputChannels * 48 * 500, received.size()) << "500 ms of the pattern";
  const UInt32 first = sample(received[start]);
  ASSERT_EQ(first % 64, 0u) << "frames start at channel 0";
  for (size_t f = 0; start + kInputChannels * (f + 1) <= received.size(); ++f) {
    for (UInt32 c = 0; c < kInputChannels; ++c) {
      ASSERT_EQ(sample(received[start + kInputChannels * f + c]), first + f * 64 + c)
          << f << " " << c;
    }
  }
}

TEST_F(AudioFamilyStreamingTest, AStreamErrorGivesSilenceThenTheToneIsBackAfterTheMute) {
  ASSERT_NO_FATAL_FAILURE(addStreams());
  startClient();
  advanceMs(200);
  ASSERT_LT(firstSound(played()), played().size());
  simulated->isochronous().scriptListStatuses(kAudioOut, {kIOReturnNotResponding});
  for (int ms = 0; !device->hasStreamError() && ms < 100; ++ms) advanceMs(1);
  ASSERT_TRUE(device->hasStreamError()) << "the failed list reached the device's error word";
  const size_t silentFrom = played().size();
  // The service timer's next 8th tick recovers.
  for (int ms = 0; device->hasStreamError() && ms <= 8 * 128; ++ms) advanceMs(1);
  ASSERT_FALSE(device->hasStreamError());
  // The pause lets the queued lists drain before the engine resumes.
  for (int ms = 0; engine->getState() != kIOAudioEngineRunning && ms < 1000; ++ms) advanceMs(1);
  ASSERT_EQ(engine->getState(), kIOAudioEngineRunning);
  std::vector<SInt16> samples = played();
  EXPECT_EQ(firstSound(samples, silentFrom), samples.size()) << "silent while the error lasts";
  const size_t recoveredAt = samples.size();
  advanceMs(1900);
  samples = played();
  EXPECT_GT(samples.size(), recoveredAt + 2 * 48 * 1800) << "the transfers run again";
  EXPECT_EQ(firstSound(samples, recoveredAt), samples.size()) << "muted for 2000 ms";
  advanceMs(300);
  samples = played();
  EXPECT_LT(firstSound(samples, recoveredAt), samples.size()) << "the tone is back";
}

TEST_F(AudioFamilyStreamingTest, AFreedStreamClosesItsInterfaceForTheNextOne) {
  auto* setting = device->getConfiguration()->getInterface(kOutputTag & 0xFF, kOutputTag >> 8);
  ASSERT_NE(setting, nullptr);
  for (int round = 0; round < 2; ++round) {
    VelmorUSBAudioStream2* stream = nullptr;
    clk::runAdvancing([&] {
      stream = engine->createAudioStream(setting->getInterfaceDescriptor(),
                                         kIOAudioStreamDirectionOutput, 1);
    });
    ASSERT_NE(stream, nullptr) << "round " << round;
    clk::runAdvancing([&] { stream->release(); });
  }
}

}  // namespace

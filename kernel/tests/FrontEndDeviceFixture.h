#pragma once
// The audio family front-end's device started on a simulated Audio Class
// 2.0 device, and the stereo streams the tests give its engine.
#include <PlatformClock/PlatformClock.h>
#include <PlatformClock/RunAdvancing.h>
#include <PlatformKernel/PowerManagement.h>
#include <gtest/gtest.h>
#include <libkern/c++/OSNumber.h>

#include <functional>
#include <memory>
#include <string>

#include "VelmorDeviceIds.h"
#include "VelmorUSBAudioDevice2.h"
#include "VelmorUSBAudioEngine2.h"
#include "VelmorUSBAudioInputStream.h"
#include "VelmorUSBAudioOutputStream.h"
#include "sim/AudioDeviceSets.h"
#include "sim/UsbBus.h"

namespace frontend_test {

namespace clk = platform::clock;

constexpr UInt32 kRate = 48000;
constexpr UInt32 kRingFrames = kRate / 100 * 40;
constexpr UInt32 kFrameBytes = 4;  // stereo, 16-bit
constexpr UInt32 kRingBytes = kRingFrames * kFrameBytes;
constexpr UInt32 kFramesPerMs = kRate / 1000;

inline IOAudioStreamFormat stereo16(UInt8 mixable = 1, UInt8 depth = 16) {
  return IOAudioStreamFormat{2,
                             kIOAudioStreamSampleFormatLinearPCM,
                             kIOAudioStreamNumericRepresentationSignedInt,
                             depth,
                             depth,
                             kIOAudioStreamAlignmentLowByte,
                             kIOAudioStreamByteOrderLittleEndian,
                             mixable,
                             0x0102};
}

inline OSArray* numbers(std::initializer_list<UInt32> values) {
  OSArray* array = OSArray::withCapacity(static_cast<unsigned int>(values.size()));
  for (UInt32 value : values) {
    OSNumber* number = OSNumber::withNumber(value, 32);
    array->setObject(number);
    number->release();
  }
  return array;
}

// The simulated Audio Class 2.0 device with three clock sources, already in
// its Audio Class 2.0 configuration (the second).
inline std::shared_ptr<sim::SimulatedUsbDevice> makeAudioClass2Device(
    const std::string* product = nullptr) {
  sim::UsbDeviceProfile profile =
      sim::audioClass2Device(sim::AudioClass2Variant::Standard, velmor_ids::kUsbVendorId);
  profile.productID = velmor_ids::kQK20ProductId;
  if (product) profile.product = *product;
  profile.initialConfiguration = 2;
  auto device = std::make_shared<sim::SimulatedUsbDevice>(profile);
  device->responder().setClockSourceNames({"Internal", "ADAT", "Word Clock"});
  device->responder().setClockSourceIndex(0);
  device->responder().setSampleRate(48000);
  return device;
}

// A device started on a simulated USB device with a personality of the
// given "RecoveryFlags", and the product string when given one.
class FrontEndDeviceTest : public testing::Test {
 protected:
  void SetUp() override { clk::useVirtualClock(); }
  void TearDown() override {
    if (device) {
      platform::clock::runAdvancing([&] { device->stop(usb); });
      device->release();
    }
    if (usb) platform::clock::runAdvancing([&] { bus->unplug(usb); });
  }
  bool startDevice(UInt32 recoveryFlags, const std::string* product = nullptr) {
    bus = std::make_unique<sim::UsbBus>();
    simulated = makeAudioClass2Device(product);
    platform::clock::runAdvancing([&] { usb = bus->plug(simulated); });
    if (!usb) return false;
    OSDictionary* personality = OSDictionary::withCapacity(2);
    OSArray* rates = numbers({44100, 48000});
    personality->setObject("SampleRates", rates);
    rates->release();
    OSNumber* flags = OSNumber::withNumber(recoveryFlags, 32);
    personality->setObject("RecoveryFlags", flags);
    flags->release();
    device = new VelmorUSBAudioDevice2;
    const bool initialised = device->init(personality);
    personality->release();
    bool started = false;
    if (initialised) platform::clock::runAdvancing([&] { started = device->start(usb); });
    // The power manager's first call on the new device is done.
    if (started) platform::clock::runAdvancing([] { platform::kernel::power::settle(); });
    return started;
  }
  // An output and an input stream of stereo16 at kRate on the engine.
  void addStereoStreams(VelmorUSBAudioEngine2* engine, VelmorUSBAudioOutputStream** outputStream,
                        VelmorUSBAudioInputStream** inputStream) {
    auto* output = new VelmorUSBAudioOutputStream;
    auto* input = new VelmorUSBAudioInputStream;
    *outputStream = output;
    *inputStream = input;
    for (VelmorUSBAudioStream2* stream : {static_cast<VelmorUSBAudioStream2*>(output),
                                          static_cast<VelmorUSBAudioStream2*>(input)}) {
      const bool isOutput = stream == output;
      ASSERT_TRUE(stream->initWithAudioEngine(
          engine, isOutput ? kIOAudioStreamDirectionOutput : kIOAudioStreamDirectionInput, 1,
          "Velmor", nullptr));
      const IOAudioStreamFormat format = stereo16();
      stream->setSavedFormat(&format);
      stream->replaceAvailableFormats(2, 0x0102, device->getSampleRateArray());
      ASSERT_EQ(stream->setFormat(&format, false), kIOReturnSuccess);
      stream->setRingLayout(2, 16);
      ASSERT_TRUE(isOutput ? output->allocateSampleBuffer(kRingBytes, 20 * kFrameBytes * 8)
                           : input->allocateSampleBuffer(kRingBytes));
      ASSERT_EQ(engine->addAudioStream(stream), kIOReturnSuccess);
      stream->release();
    }
  }
  // Vendor requests of one bRequest in the device's log.
  size_t requestsOf(uint8_t type, uint8_t request) const {
    size_t count = 0;
    for (const auto& record : simulated->responder().log()) {
      count += record.setup.bmRequestType == type && record.setup.bRequest == request;
    }
    return count;
  }

  std::unique_ptr<sim::UsbBus> bus;
  std::shared_ptr<sim::SimulatedUsbDevice> simulated;
  IOUSBHostDevice* usb = nullptr;
  VelmorUSBAudioDevice2* device = nullptr;
};

// The service timer's 8th tick, a millisecond at a time.
// Advances the clock in 10 µs steps until done, at most limit nanoseconds.
inline bool advanceUntil(const std::function<bool()>& done, uint64_t limit = 1'000'000'000) {
  const uint64_t end = clk::nowNanos() + limit;
  while (!done()) {
    if (clk::nowNanos() >= end) return false;
    clk::advance(10'000);
  }
  return true;
}

inline void advanceTicks(int ticks) {
  for (int ms = 0; ms < ticks * 128 + 1; ++ms) clk::advance(1'000'000);
}

}  // namespace frontend_test

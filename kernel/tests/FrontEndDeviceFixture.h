#pragma once
// The audio family front-end's device started on a simulated Audio Class
// 2.0 device, and the streams its engine makes.
#include <PlatformClock/PlatformClock.h>
#include <PlatformClock/RunAdvancing.h>
#include <PlatformKernel/PowerManagement.h>
#include <gtest/gtest.h>
#include <libkern/c++/OSNumber.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
constexpr UInt32 kInputChannels = 8;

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

inline OSArray* numbers(const std::vector<UInt32>& values) {
  OSArray* array = OSArray::withCapacity(static_cast<unsigned int>(values.size()));
  for (UInt32 value : values) {
    OSNumber* number = OSNumber::withNumber(value, 32);
    array->setObject(number);
    number->release();
  }
  return array;
}

inline OSArray* numbers(std::initializer_list<UInt32> values) {
  return numbers(std::vector<UInt32>(values));
}

// The simulated Audio Class 2.0 device with three clock sources, already in
// its Audio Class 2.0 configuration (the second).
inline std::shared_ptr<sim::SimulatedUsbDevice> makeAudioClass2Device(
    const std::string* product = nullptr, UInt32 clockRate = 48000,
    sim::AudioClass2Variant variant = sim::AudioClass2Variant::Standard) {
  sim::UsbDeviceProfile profile = sim::audioClass2Device(variant, velmor_ids::kUsbVendorId);
  profile.productID = velmor_ids::kQK20ProductId;
  if (product) profile.product = *product;
  profile.initialConfiguration = 2;
  auto device = std::make_shared<sim::SimulatedUsbDevice>(profile);
  device->responder().setClockSourceNames({"Internal", "ADAT", "Word Clock"});
  device->responder().setClockSourceIndex(0);
  device->responder().setSampleRate(48000);
  device->responder().setClock(0x29, clockRate, {{44100, 48000, 0}});
  return device;
}

// The simulated full-speed Audio Class 1.0 device: stereo out on
// interface 1 (16-bit, then 24-bit, endpoint 0x01 with a sampling-frequency
// control) and stereo 24-bit in on interface 2 (endpoint 0x82, without).
inline std::shared_ptr<sim::SimulatedUsbDevice> makeAudioClass1Device() {
  sim::UsbDeviceProfile profile =
      sim::audioClass1Device(sim::AudioClass1Variant::Standard, velmor_ids::kUsbVendorId);
  profile.productID = velmor_ids::kQK10ProductId;
  auto device = std::make_shared<sim::SimulatedUsbDevice>(profile);
  device->responder().setSampleRate(48000);
  return device;
}

// The engine's first output and input stream, made from the descriptor
// model: stereo 16-bit out (interface 1, alternate setting 2)
// and kInputChannels of 24 bits in 4 bytes in.
inline void engineStreams(VelmorUSBAudioEngine2* engine, VelmorUSBAudioOutputStream** output,
                          VelmorUSBAudioInputStream** input) {
  *output = nullptr;
  *input = nullptr;
  for (UInt32 i = 0; i < engine->getNumAudioStreams(); ++i) {
    IOAudioStream* stream = engine->getAudioStream(i);
    if (!*output) *output = OSDynamicCast(VelmorUSBAudioOutputStream, stream);
    if (!*input) *input = OSDynamicCast(VelmorUSBAudioInputStream, stream);
  }
  ASSERT_NE(*output, nullptr);
  ASSERT_NE(*input, nullptr);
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
    simulated =
        audioClass1 ? makeAudioClass1Device() : makeAudioClass2Device(product, clockRate, variant);
    platform::clock::runAdvancing([&] { usb = bus->plug(simulated); });
    if (!usb) return false;
    for (const auto& [interfaceNumber, bitmap] : validAlternateSettings) {
      simulated->responder().setValidAlternateSettings(interfaceNumber, bitmap);
    }
    OSDictionary* personality = OSDictionary::withCapacity(2);
    OSArray* rates = numbers({44100, 48000});
    personality->setObject("SampleRates", rates);
    rates->release();
    if (!bitResolutions.empty()) {
      OSArray* bits = numbers(bitResolutions);
      personality->setObject("BitResolutions", bits);
      bits->release();
    }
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
  // The personality's "BitResolutions"; none when empty.
  std::vector<UInt32> bitResolutions{16, 24};
  // The rate of the device's clock when startDevice plugs it in.
  UInt32 clockRate = 48000;
  sim::AudioClass2Variant variant = sim::AudioClass2Variant::Standard;
  // The simulated Audio Class 1.0 device instead.
  bool audioClass1 = false;
  // The device's valid alternate settings per interface when plugged in.
  std::vector<std::pair<uint8_t, uint8_t>> validAlternateSettings;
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

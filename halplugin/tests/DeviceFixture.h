#pragma once
// A device object of the plug-in over the real kernel driver on a simulated
// QK20 (Audio Class 2.0) with the driver's own isochronous streams, on
// virtual time: made, mapped and activated as the plug-in object does, with
// a host interface that records what the device reports and requests.

#include <PlatformClock/PlatformClock.h>
#include <VelmorDeviceIds.h>
#include <libkern/c++/OSArray.h>
#include <libkern/c++/OSDictionary.h>
#include <libkern/c++/OSNumber.h>

#include <memory>
#include <utility>
#include <vector>

#include "KextHarness.h"
#include "RecordingHost.h"
#include "TestObjects.h"
#include "VQUSBAudioDevice.h"
#include "VQUSBAudioObjectMap.h"
#include "VQUSBAudioPlugIn.h"

namespace halplugin_test {

constexpr UInt64 kMs = 1'000'000;

class DeviceFixture : public kext_test::DriverTest {
 protected:
  // Plugs the QK20 under a personality with these flags, rates and bit
  // resolutions; registry edits before makeDevice shape what it reads.
  void plugQK20(UInt32 flags, const std::vector<UInt32>& rates = {48000, 44100},
                const std::vector<UInt32>& bits = {16, 24}) {
    plugDevice(kext_test::makeQK20(), flags, rates, bits);
  }

  // The same for any simulated device, under a personality for its product.
  void plugDevice(std::shared_ptr<sim::SimulatedUsbDevice> device, UInt32 flags,
                  const std::vector<UInt32>& rates, const std::vector<UInt32>& bits,
                  const std::vector<std::pair<std::string, std::vector<UInt32>>>& arrays = {}) {
    kext_test::useIsochronousStreams();
    addPersonality(device->profile().productID, flags, rates, bits, arrays);
    simulated = std::move(device);
    usb = plug(simulated);
    ASSERT_NE(usb, nullptr);
    driver = driverOf(usb);
    ASSERT_NE(driver, nullptr);
    engine = engineOf(driver);
    ASSERT_NE(engine, nullptr);
  }

  // The device over the first kernel device, mapped under its own id.
  void makeDevice() {
    io_service_t service = copyKernelDevice();
    ASSERT_NE(service, 0u);
    deviceID = VQUSBAudioObjectMap::GetNextObjectID();
    device = new VQUSBAudioDevice(deviceID, service);
    ASSERT_TRUE(VQUSBAudioObjectMap::MapObject(deviceID, device));
  }

  // The first kernel device with a reference for the caller, or 0.
  static io_service_t copyKernelDevice() {
    io_iterator_t services = 0;
    if (IOServiceGetMatchingServices(kIOMasterPortDefault,
                                     IOServiceMatching("VelmorUSBAudioDevice3"),
                                     &services) != kIOReturnSuccess) {
      return 0;
    }
    io_service_t service = IOIteratorNext(services);
    IOObjectRelease(services);
    return service;
  }

  void activate() {
    VQUSBAudioPlugIn::sHost = host.Ref();
    platform::clock::runAdvancing([&] { device->Activate(); });
  }

  void deactivate() {
    if (device && device->IsActive()) platform::clock::runAdvancing([&] { device->Deactivate(); });
  }

  void TearDown() override {
    deactivate();
    if (device) VQUSBAudioObjectMap::UnmapObject(deviceID, device);
    device = nullptr;
    DrainGlobalSerialQueue();
    VQUSBAudioPlugIn::sHost = nullptr;
    kext_test::DriverTest::TearDown();
  }

  // Device operations that call into the kernel, run while the clock moves.
  void startIO() {
    platform::clock::runAdvancing([&] { device->StartIO(); });
  }
  void stopIO() {
    platform::clock::runAdvancing([&] { device->StopIO(); });
  }
  OSStatus performConfigChange(UInt64 action, UInt32 kind) {
    return platform::clock::runAdvancing([&]() -> OSStatus {
      try {
        device->PerformConfigChange(action, reinterpret_cast<void*>(uintptr_t{kind}));
        return 0;
      } catch (const CAException& exception) {
        return exception.GetError();
      }
    });
  }

  // Registry edits the device reads on its next read.
  IOService* streamOf(bool isInput) const {
    OSArray* streams = isInput ? engine->getInputStreams() : engine->getOutputStreams();
    return static_cast<IOService*>(streams->getObject(0));
  }
  void setStreamFormat(bool isInput, UInt32 channels, UInt32 depth, UInt32 width) {
    OSDictionary* format = OSDictionary::withCapacity(3);
    for (const auto& [key, number] :
         {std::pair{"IOAudioStreamNumChannels", channels},
          std::pair{"IOAudioStreamBitDepth", depth}, std::pair{"IOAudioStreamBitWidth", width}}) {
      OSNumber* value = OSNumber::withNumber(number, 32);
      format->setObject(key, value);
      value->release();
    }
    streamOf(isInput)->setProperty("IOAudioStreamFormat", format);
    format->release();
  }
  // The input stream's available formats of these rates; 0 makes an entry
  // without a rate.
  void setAvailableRates(const std::vector<UInt32>& rates) {
    OSArray* array = OSArray::withCapacity(UInt32(rates.size()));
    for (UInt32 rate : rates) {
      OSDictionary* entry = OSDictionary::withCapacity(1);
      if (rate != 0) {
        OSDictionary* maximum = OSDictionary::withCapacity(1);
        OSNumber* number = OSNumber::withNumber(rate, 32);
        maximum->setObject("IOAudioSampleRateWholeNumber", number);
        number->release();
        entry->setObject("IOAudioStreamMaximumSampleRate", maximum);
        maximum->release();
      }
      array->setObject(entry);
      entry->release();
    }
    streamOf(true)->setProperty("IOAudioStreamAvailableFormats", array);
    array->release();
  }

  AudioServerPlugInIOCycleInfo cycleAt(Float64 sampleTime) const {
    AudioServerPlugInIOCycleInfo cycle{};
    cycle.mInputTime.mSampleTime = sampleTime;
    cycle.mOutputTime.mSampleTime = sampleTime;
    return cycle;
  }
  // One IO operation as the audio server's IO thread makes it.
  void io(UInt32 operation, UInt32 frames, Float64 sampleTime, void* buffer) {
    const AudioServerPlugInIOCycleInfo cycle = cycleAt(sampleTime);
    platform::clock::runAdvancing(
        [&] { device->DoIOOperation(0, operation, frames, cycle, buffer, nullptr); });
  }

  RecordingHost host;
  std::shared_ptr<sim::SimulatedUsbDevice> simulated;
  IOUSBHostDevice* usb = nullptr;
  VelmorUSBAudioDevice3* driver = nullptr;
  VelmorUSBAudioEngine3* engine = nullptr;
  AudioObjectID deviceID = 0;
  VQUSBAudioDevice* device = nullptr;
};

}  // namespace halplugin_test

#pragma once
// A simulated computer for the bulk plug-in: the temporary root with the
// platform's IOUSBLib installed, the virtual clock, the USB bus, the maker's
// USB MIDI driver over "BulkModels", Core Audio test devices under the
// identifiers the audio server publishes, and the plug-in bundle of the
// stage tree loaded as a client loads it.

#include <CoreAudio/CoreAudio.h>
#include <MakerConfig.h>
#include <USBBulk/IUsbBulk.h>
#include <USBBulk/IUsbBulkDev.h>
#include <USBBulk/IUsbBulkPort.h>
#include <gtest/gtest.h>
#include <sim/MidiDeviceSide.h>
#include <sim/UsbBus.h>
#include <sim/UsbDeviceProfile.h>
#include <sim/UsbMidiDriver.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PublishedDevice.h"
#include "TemporaryRoot.h"

namespace bulktest {

inline constexpr uint16_t kVendor = model_config::kUsbVendorId;
inline constexpr uint32_t kLocation = 0x14100000;

// The entry "BulkModels" holds for a product of the maker.
inline SInt32 model(uint16_t productID) {
  return static_cast<SInt32>((uint32_t{kVendor} << 16) | productID);
}

// The text of a record's field.
std::string text(const tagUBSTRING& field);

class BulkTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // "BulkModels" as numbers; or any property-list values; none until written.
  void writeModels(const std::vector<SInt32>& models);
  void writeModelValues(CFArrayRef models);

  // A mixer-like USB device of the maker (Audio Class 2.0, high speed),
  // without serial number, so it goes by its location.
  static sim::UsbDeviceProfile profile(uint16_t productID, uint32_t location = kLocation,
                                       const std::string& name = "QK20");
  // Plugs the device into the bus and tells the MIDI driver, which publishes
  // it with these ports when its model is listed.
  IOUSBHostDevice* plug(const sim::UsbDeviceProfile& device,
                        std::vector<std::shared_ptr<sim::MidiDeviceSide>> ports = {});
  // Only on the bus: the MIDI driver does not hear of it.
  IOUSBHostDevice* plugUsbOnly(const sim::UsbDeviceProfile& device);
  void unplug(uint32_t location);

  // A Core Audio test device with the identifier, formats and running state.
  std::unique_ptr<PublishedDevice> publishAudio(const std::string& uid, double rate,
                                                uint32_t inputChannels, uint32_t outputChannels,
                                                uint32_t running);

  // The library object, made through the bundle's factory; released in TearDown.
  IUsbBulk* library();
  void releaseLibrary();
  // GetDevs and OpenDev with their waits on virtual time.
  HRESULT getDevs(tagUBDEVDATA& data);
  IUsbBulkDev* openDev(uint32_t index);
  // OpenPort on virtual time; null when it fails.
  IUsbBulkPort* openPort(IUsbBulkDev* device, uint32_t index, HRESULT* result = nullptr);

  // One root for the whole process: the platform's IOUSBLib registers its
  // factory once per process, for the bundle of the root it was first opened
  // under, so every test keeps that root (and writes its own "BulkModels").
  static TemporaryRoot& root();

  sim::UsbBus bus;
  std::unique_ptr<sim::UsbMidiDriver> midiDriver;

 private:
  std::map<uint32_t, IOUSBHostDevice*> plugged_;
  IUsbBulk* library_ = nullptr;
};

}  // namespace bulktest

#pragma once
// A simulated Audio Class 2.0 device of the maker with this product id at
// this USB location, its clock running at 48 kHz with one named source.

#include <VelmorDeviceIds.h>

#include <memory>

#include "sim/AudioDeviceSets.h"
#include "sim/SimulatedUsbDevice.h"

namespace halplugin_test {

inline std::shared_ptr<sim::SimulatedUsbDevice> makeAudioClass2(UInt16 productID, UInt32 location) {
  sim::UsbDeviceProfile profile =
      sim::audioClass2Device(sim::AudioClass2Variant::Standard, velmor_ids::kUsbVendorId);
  profile.productID = productID;
  profile.locationID = location;
  auto device = std::make_shared<sim::SimulatedUsbDevice>(profile);
  device->responder().setClock(0x29, 48000, {{44100, 48000, 0}, {88200, 96000, 0}});
  device->responder().setClock(0x28, 48000, {});
  device->responder().setClockSourceNames({"Internal"});
  device->responder().setSampleRate(48000);
  return device;
}

}  // namespace halplugin_test

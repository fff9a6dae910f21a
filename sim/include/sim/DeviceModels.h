#pragma once
// The models a simulated computer can have plugged in, found by name: each
// with its USB identity and what answers on its MIDI ports.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/MidiDeviceSide.h"
#include "sim/UsbDeviceProfile.h"

namespace sim {

struct DeviceModel {
  std::string name;
  UsbDeviceProfile (*usbProfile)();
  // The device's end of each of its MIDI ports, made anew for every device
  // plugged in, given that device's profile; none for a device without ports.
  std::function<std::vector<std::shared_ptr<MidiDeviceSide>>(const UsbDeviceProfile&)> midiPorts;
};

const std::vector<DeviceModel>& deviceModels();
// Null for a name no model has.
const DeviceModel* findDeviceModel(std::string_view name);

}  // namespace sim

#pragma once
// The TK, LM and DJ audio interfaces a simulated computer can have plugged
// in, one per product id of the build's configuration, each with the
// settings items it carries.

#include <vector>

#include "sim/DeviceModels.h"

namespace sim {

const std::vector<DeviceModel>& interfaceDeviceModels();

}  // namespace sim

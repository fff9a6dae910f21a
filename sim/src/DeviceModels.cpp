/*
 * Keeps the table that ties a model name to the function that builds its USB profile and the one
 * that builds its MIDI ports. Callers look a model up by exact name, then call those functions
 * with the profile.
 */
#include "sim/DeviceModels.h"

#include <MakerConfig.h>

#include <utility>

#include "sim/AudioDeviceSets.h"
#include "sim/InterfaceModels.h"
#include "sim/MixerUsbProfiles.h"
#include "sim/SimulatedMixer.h"

namespace sim {

namespace {

// One port with the mixer of the model the product name names.
std::vector<std::shared_ptr<MidiDeviceSide>> mixerPort(const UsbDeviceProfile& profile) {
  std::shared_ptr<MidiDeviceSide> mixer = makeSimulatedMixer(profile.product);
  // A product name without a mixer gives no ports, rather than one null port.
  if (mixer == nullptr) return {};
  return {std::move(mixer)};
}

std::vector<std::shared_ptr<MidiDeviceSide>> noPorts(const UsbDeviceProfile&) {
  return {};
}

UsbDeviceProfile tk10UsbProfile() {
  return audioClass1Device(AudioClass1Variant::Standard, model_config::kUsbVendorId);
}

}  // namespace

// The one place where a model's device firmware is registered.
const std::vector<DeviceModel>& deviceModels() {
  // Built once, on first use, and never changed afterwards, so pointers from findDeviceModel()
  // stay valid until the program's static objects are destroyed.
  static const std::vector<DeviceModel> models = [] {
    std::vector<DeviceModel> all = {
        {"QK10", qk10UsbProfile, mixerPort},
        {"QK20", qk20UsbProfile, mixerPort},
        {"TK10", tk10UsbProfile, noPorts},
    };
    all.insert(all.end(), interfaceDeviceModels().begin(), interfaceDeviceModels().end());
    return all;
  }();
  return models;
}

const DeviceModel* findDeviceModel(std::string_view name) {
  for (const DeviceModel& model : deviceModels()) {
    if (model.name == name) return &model;
  }
  return nullptr;
}

}  // namespace sim

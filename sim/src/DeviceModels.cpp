#include "sim/DeviceModels.h"

#include <MakerConfig.h>

#include "sim/AudioDeviceSets.h"
#include "sim/EchoMidiDeviceSide.h"
#include "sim/MixerUsbProfiles.h"

namespace sim {

namespace {

std::vector<std::shared_ptr<MidiDeviceSide>> echoPort(const UsbDeviceProfile&) {
  return {std::make_shared<EchoMidiDeviceSide>()};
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
  static const std::vector<DeviceModel> models = {
      {"QK10", qk10UsbProfile, echoPort},
      {"QK20", qk20UsbProfile, echoPort},
      {"TK10", tk10UsbProfile, noPorts},
  };
  return models;
}

const DeviceModel* findDeviceModel(std::string_view name) {
  for (const DeviceModel& model : deviceModels()) {
    if (model.name == name) return &model;
  }
  return nullptr;
}

}  // namespace sim

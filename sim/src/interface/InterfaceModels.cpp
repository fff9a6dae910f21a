/*
 * Builds the list of simulated interface models from one constexpr table. makeModels turns each
 * row into a DeviceModel whose profile function is fixed to that row at compile time, while the
 * port factory is shared and finds its row again by product id. Adding a model therefore means
 * adding a row whose product id differs from those of the others.
 */
#include "sim/InterfaceModels.h"

#include <MakerConfig.h>
#include <VelmorDeviceIds.h>

#include "sim/MixerUsbProfiles.h"
#include "sim/SimulatedInterface.h"

namespace sim {

namespace {

// Items in the order of SimulatedInterface::kItems: PM, AL, LM, UT, SR, CS.
constexpr std::array<bool, 6> kSwitchPM = {true, false, false, false, false, false};
constexpr std::array<bool, 6> kAutoLevel = {false, true, false, false, false, false};
constexpr std::array<bool, 6> kAutoLevelAndMode = {false, true, true, false, false, false};
constexpr std::array<bool, 6> kUsbMode = {false, false, false, true, false, false};
constexpr std::array<bool, 6> kRateAndClock = {false, false, false, false, true, true};

struct InterfaceModel {
  const char* name;
  // The interfaces report the co-brand before the model in their product
  // string, which names their devices everywhere.
  const char* product;
  uint16_t productID;
  // Indexed like SimulatedInterface::kItems; requests for an item marked false get no reply.
  std::array<bool, 6> carries;
};

constexpr InterfaceModel kModels[] = {
    {"TK7Z", "Quenhardt TK7Z", velmor_ids::kTK7ZViewProductIds[0], kSwitchPM},
    {"TK7ZS", "Quenhardt TK7ZS", velmor_ids::kTK7ZViewProductIds[1], kSwitchPM},
    {"TK7Y", "Quenhardt TK7Y", velmor_ids::kTK7ZViewProductIds[2], kSwitchPM},
    {"TK7YS", "Quenhardt TK7YS", velmor_ids::kTK7ZViewProductIds[3], kSwitchPM},
    {"TK3", "Quenhardt TK3", velmor_ids::kTK3ProductId, kAutoLevel},
    {"TK5Y", "Quenhardt TK5Y", velmor_ids::kTK5YProductId, kAutoLevelAndMode},
    {"TK9X", "Quenhardt TK9X", velmor_ids::kTK9XProductId, kRateAndClock},
    {"DJ7", "Quenhardt DJ7", velmor_ids::kDJ7AudioViewProductIds[0], kUsbMode},
    {"DJ5", "Quenhardt DJ5", velmor_ids::kDJ7AudioViewProductIds[1], kUsbMode},
    {"TK5X", "Quenhardt TK5X", velmor_ids::kDJ7AudioViewProductIds[2], kUsbMode},
    {"LM2V", "Quenhardt LM2V", velmor_ids::kDJ7AudioViewProductIds[3], kUsbMode},
    {"LM3V", "Quenhardt LM3V", velmor_ids::kDJ7AudioViewProductIds[4], kUsbMode},
    {"LM1", "Quenhardt LM1", velmor_ids::kDJ7AudioViewProductIds[5], kUsbMode},
};

// The row is a template argument because the function takes no parameters: interfaceProfile<4> is
// the TK3's.
template <size_t N>
UsbDeviceProfile interfaceProfile() {
  UsbDeviceProfile profile =
      mixerUsbProfile(kModels[N].name, model_config::kUsbVendorId, kModels[N].productID);
  // Set after the call because mixerUsbProfile was given only the bare model name.
  profile.product = kModels[N].product;
  return profile;
}

std::vector<std::shared_ptr<MidiDeviceSide>> interfacePort(const UsbDeviceProfile& profile) {
  // The first row with the profile's product id wins; an unknown id gives an empty list, so no
  // port.
  for (const InterfaceModel& model : kModels) {
    if (model.productID == profile.productID)
      return {std::make_shared<SimulatedInterface>(profile, model.carries)};
  }
  return {};
}

// Expands to one entry for each index, in table order.
template <size_t... N>
std::vector<DeviceModel> makeModels(std::index_sequence<N...>) {
  return {DeviceModel{kModels[N].name, interfaceProfile<N>, interfacePort}...};
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference.
const std::vector<DeviceModel>& interfaceDeviceModels() {
  static const std::vector<DeviceModel> models =
      makeModels(std::make_index_sequence<std::size(kModels)>());
  return models;
}

}  // namespace sim

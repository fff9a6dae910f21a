#include "sim/MixerUsbProfiles.h"

#include <string>

#include "sim/AudioDeviceSets.h"

namespace sim {

UsbDeviceProfile mixerUsbProfile(const char* modelName, uint16_t vendorID, uint16_t productID) {
  UsbDeviceProfile profile = audioClass2Device(AudioClass2Variant::Standard, vendorID);
  profile.productID = productID;
  profile.product = modelName;
  profile.serialNumber = std::string(modelName) + "-0001";
  profile.releaseNumber = 0x0100;
  return profile;
}

}  // namespace sim

/*
 * Builds a mixer's USB identity on top of the standard audio class 2 device and sets the clocks
 * its control requests report, both starting at 48000.
 */
#include "sim/MixerUsbProfiles.h"

#include <string>

#include "sim/AudioDeviceSets.h"

namespace sim {

UsbDeviceProfile mixerUsbProfile(const char* modelName, uint16_t vendorID, uint16_t productID) {
  UsbDeviceProfile profile = audioClass2Device(AudioClass2Variant::Standard, vendorID);
  profile.productID = productID;
  profile.product = modelName;
  // The serial number follows the model name, so "QK10" gives "QK10-0001".
  profile.serialNumber = std::string(modelName) + "-0001";
  profile.releaseNumber = 0x0100;
  return profile;
}

void answerAsMixer(ControlResponder& responder) {
  constexpr uint8_t kInternalClock = 0x29;
  constexpr uint8_t kExternalClock = 0x28;
  responder.setClock(kInternalClock, 48000, {{44100, 48000, 0}, {88200, 96000, 0}});
  responder.setClock(kExternalClock, 48000, {});
  responder.setClockSourceNames({"Internal"});
  responder.setClockSourceIndex(0);
  responder.setSampleRate(48000);
}

}  // namespace sim

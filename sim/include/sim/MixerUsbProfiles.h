#pragma once
// The QK10 and QK20 mixers as USB devices: the maker's vendor id, the
// model's product id, the model name as product name, a serial number, high
// speed and the Audio Class 2.0 descriptor set.

#include "sim/ControlResponder.h"
#include "sim/UsbDeviceProfile.h"

namespace sim {

UsbDeviceProfile qk10UsbProfile();
UsbDeviceProfile qk20UsbProfile();

// What the two share; each model's own file gives its identity.
UsbDeviceProfile mixerUsbProfile(const char* modelName, uint16_t vendorID, uint16_t productID);
// The audio clock the mixers' control requests report, which the audio
// driver reads when it starts: the internal source at 48 kHz, 44.1 to 96 kHz.
void answerAsMixer(ControlResponder& responder);

}  // namespace sim

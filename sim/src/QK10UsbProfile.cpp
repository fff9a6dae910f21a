// The QK10's identity comes from its model configuration, where it is defined once.

#include <QK10/ModelConfig.h>

#include "sim/MixerUsbProfiles.h"

namespace sim {

UsbDeviceProfile qk10UsbProfile() {
  return mixerUsbProfile(model_config::kModelName, model_config::kUsbVendorId,
                         model_config::kUsbProductId);
}

}  // namespace sim

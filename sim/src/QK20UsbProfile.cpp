// The QK20's identity comes from its model configuration, where it is defined once.

#include <QK20/ModelConfig.h>

#include "sim/MixerUsbProfiles.h"

namespace sim {

UsbDeviceProfile qk20UsbProfile() {
  return mixerUsbProfile(model_config::kModelName, model_config::kUsbVendorId,
                         model_config::kUsbProductId);
}

}  // namespace sim

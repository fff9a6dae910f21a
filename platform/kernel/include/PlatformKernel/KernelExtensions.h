#pragma once
// Loading kernel extension bundles into the simulated kernel: the bundle's
// executable is loaded (its classes register) and its "IOKitPersonalities"
// are added to the catalogue, each carrying the bundle's identifier.

#include <string>

namespace platform::kernel {

// False when the bundle or its Info.plist cannot be read.
bool loadKernelExtension(const std::string& bundlePath);

}  // namespace platform::kernel

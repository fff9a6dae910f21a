#pragma once
// Configuration values of the driver that are not the device's to tell.

#include <libkern/OSTypes.h>

// The maker's USB vendor id: its vendor-class interfaces are Audio Class
// interfaces in disguise. A placeholder until the maker's id is filled in.
inline constexpr UInt16 kVelmorVendorID = 0x2F5A;  // as in the model plug-ins' configuration

#pragma once
// Configuration values of the driver that are not the device's to tell.

#include <VelmorDeviceIds.h>
#include <libkern/OSTypes.h>

// The maker's USB vendor id: its vendor-class interfaces are Audio Class
// interfaces in disguise.
inline constexpr UInt16 kVelmorVendorID = velmor_ids::kUsbVendorId;

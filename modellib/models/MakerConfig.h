#pragma once
// Values the maker defines for every model and protocol. 0x7D is the MIDI manufacturer id
// for non-commercial use, standing in for the maker's own; the USB vendor id is
// likewise the product's choice and is defined for the whole build in
// cmake/DeviceIds.cmake.

#include <VelmorDeviceIds.h>

#include <cstdint>

namespace model_config {

inline constexpr uint8_t kMakerMidiId = 0x7D;
inline constexpr uint16_t kUsbVendorId = velmor_ids::kUsbVendorId;
// Reverse-domain prefix of the maker's bundle identifiers and shared-object names.
inline constexpr char kMakerPrefix[] = "com.velmor";

}  // namespace model_config

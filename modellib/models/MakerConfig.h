#pragma once
// Values the maker defines for every model and protocol. 0x7D is the MIDI manufacturer id
// for non-commercial use, standing in for the maker's own; the USB vendor id is
// likewise the product's choice. modellib/memapi/CMakeLists.txt reads these
// lines to write the plug-ins' Info.plist, so each stays a one-line definition.

#include <cstdint>

namespace model_config {

inline constexpr uint8_t kMakerMidiId = 0x7D;
inline constexpr uint16_t kUsbVendorId = 0x2F5A;
// Reverse-domain prefix of the maker's bundle identifiers and shared-object names.
inline constexpr char kMakerPrefix[] = "com.velmor";

}  // namespace model_config

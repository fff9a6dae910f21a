#pragma once
// Values the maker defines for every model and protocol. 0x7D is the MIDI manufacturer id
// for non-commercial use, standing in for the maker's own; the USB vendor id is
// likewise the product's choice. modellib/memapi/CMakeLists.txt reads these
// lines to write the plug-ins' Info.plist, so each stays a one-line definition.

#include <cstdint>

namespace model_config {

inline constexpr uint8_t kMakerMidiId = 0x7D;
inline constexpr uint16_t kUsbVendorId = 0x2F5A;
// The maker's reverse-domain prefix of the names the model plug-ins hand out.
inline constexpr const char* kMakerDomain = "com.velmor";

}  // namespace model_config

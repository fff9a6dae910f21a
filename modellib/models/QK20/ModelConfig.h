#pragma once
// Configuration of the QK20 model plug-in: its data set and the values the
// product defines (maker's MIDI manufacturer id, USB vendor and product ids).

#include <ModelLib/SmdDataSet.h>

#include <cstdint>

namespace model_config {

inline constexpr const char* kModelName = "QK20";
inline constexpr uint16_t kModelNumber = 1;
inline const T_SMD_DATASET& kDataSet = smd_DataSet_QK20;

// The one-byte id 0x7D is the MIDI id for non-commercial use, a stand-in for
// the maker's own; vendor and product ids are likewise the product's choice.
inline constexpr uint8_t kMakerMidiId = 0x7D;
inline constexpr uint16_t kUsbVendorId = 0x2F5A;
inline constexpr uint16_t kUsbProductId = 0x0102;

}  // namespace model_config

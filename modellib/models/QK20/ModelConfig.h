#pragma once
// Configuration of the QK20 model plug-in.

#include <MakerConfig.h>
#include <ModelLib/SmdDataSet.h>

namespace model_config {

inline constexpr const char* kModelName = "QK20";
inline constexpr uint16_t kModelNumber = 1;
inline constexpr uint16_t kUsbProductId = 0x0102;
// The model's attribute key ("str_attr_key").
inline constexpr const char* kAttrKey = "77B2D298-842E-4D86-A44F-B028AB925CE7";
inline const T_SMD_DATASET& kDataSet = smd_DataSet_QK20;

}  // namespace model_config

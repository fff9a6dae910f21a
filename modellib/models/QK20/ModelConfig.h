#pragma once
// Configuration of the QK20 model plug-in.

#include <MakerConfig.h>
#include <ModelLib/SmdDataSet.h>

namespace model_config {

inline constexpr const char* kModelName = "QK20";
inline constexpr uint16_t kModelNumber = 1;
inline constexpr uint16_t kUsbProductId = 0x0102;
inline const T_SMD_DATASET& kDataSet = smd_DataSet_QK20;

}  // namespace model_config

#pragma once
// Configuration of the QK10 model plug-in.

#include <MakerConfig.h>
#include <ModelLib/SmdDataSet.h>

namespace model_config {

inline constexpr const char* kModelName = "QK10";
inline constexpr uint16_t kModelNumber = 0;
inline constexpr uint16_t kUsbProductId = 0x0101;
inline const T_SMD_DATASET& kDataSet = smd_DataSet_QK10;

}  // namespace model_config

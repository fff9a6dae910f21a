#pragma once
// Configuration of the QK10 model plug-in. modellib/memapi/CMakeLists.txt reads
// the identifier lines to write the bundle's Info.plist, so each stays a
// one-line definition; the USB product id comes from cmake/DeviceIds.cmake.

#include <MakerConfig.h>
#include <ModelLib/SmdDataSet.h>

namespace model_config {

inline constexpr const char* kModelName = "QK10";
inline constexpr uint16_t kModelNumber = 0;
inline constexpr uint16_t kUsbProductId = velmor_ids::kQK10ProductId;
inline const T_SMD_DATASET& kDataSet = smd_DataSet_QK10;

inline constexpr char kBundleId[] = "com.velmor.MemAPI_QK10";
inline constexpr char kFactoryUuid[] = "13799C80-2B45-469B-93CB-B6F7A43C6698";
// The exported class identifier MemAPI::guid, in its text form.
inline constexpr char kClassGuid[] = "EA627978-12EA-8546-9B15-387A571B06DC";
inline constexpr char kAttrKey[] = "73BA64BD-8235-4672-9866-277208F60C3E";

}  // namespace model_config

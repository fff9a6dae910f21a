#pragma once
// Configuration of the QK20 model plug-in. modellib/memapi/CMakeLists.txt reads
// the identifier lines to write the bundle's Info.plist, so each stays a
// one-line definition; the USB product id comes from cmake/DeviceIds.cmake.

#include <MakerConfig.h>
#include <ModelLib/SmdDataSet.h>

namespace model_config {

inline constexpr const char* kModelName = "QK20";
inline constexpr uint16_t kModelNumber = 1;
inline constexpr uint16_t kUsbProductId = velmor_ids::kQK20ProductId;
inline const T_SMD_DATASET& kDataSet = smd_DataSet_QK20;

inline constexpr char kBundleId[] = "com.velmor.MemAPI_QK20";
inline constexpr char kFactoryUuid[] = "E954869C-3112-4589-8570-2C0A6DC5F674";
// The exported class identifier MemAPI::guid, in its text form.
inline constexpr char kClassGuid[] = "C59917AD-18D7-2747-80DC-FA30535B3A17";
inline constexpr char kAttrKey[] = "E79BE319-D10F-4B27-8795-D2D18585BF71";

}  // namespace model_config

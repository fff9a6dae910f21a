#include <ModelLib/CsmdApi.h>
#include <ModelLib/CsmdLib.h>

#include <algorithm>

CsmdApi::CsmdApi(const T_SMD_DATASET& dataSet, uint8_t* image, uint32_t imageSize,
                 uint16_t modelNumber)
    : core_(dataSet, image, imageSize, modelNumber), exModel_(core_), file_(core_) {
  exModel_.InitMixer();
  // The rules that InitMixer runs mark what they load; a fresh engine reports no change.
  core_.Model().ClearChangeFlags();
}

void CsmdApi::CopySmdApi(CsmdApi& other) {
  CsmdModel& from = core_.Model();
  CsmdModel& to = other.core_.Model();
  CsmdLib::MemNcpy(to.Image(), from.Image(), std::min(from.ImageSize(), to.ImageSize()));
}

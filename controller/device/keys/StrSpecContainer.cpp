/*
 * Copies the model's strings through loadKeys; false without hardware or an IModelInfo.
 */
#include "StrSpecContainer.h"

#include "../hardware/Hardware.h"
#include "SpecFunctions.h"

bool StrSpecContainer::load() {
  return loadKeys(hardware_ ? hardware_->info() : nullptr, g_stringSpecKeys.data(),
                  _getStrSpecDatas);
}

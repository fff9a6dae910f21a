/*
 * Gives loadKeys the model info, the key table and the numeric reader.
 */
#include "NumSpecContainer.h"

#include "../hardware/Hardware.h"
#include "SpecFunctions.h"

bool NumSpecContainer::load() {
  return loadKeys(hardware_ ? hardware_->info() : nullptr, g_numSpecKeys.data(), _getNumSpecDatas);
}

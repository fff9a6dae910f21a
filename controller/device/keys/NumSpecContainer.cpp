#include "NumSpecContainer.h"

#include "../hardware/Hardware.h"
#include "SpecFunctions.h"

bool NumSpecContainer::load() {
  IModelInfo* info = hardware_ ? hardware_->info() : nullptr;
  if (info == nullptr) return false;
  bool anyLoaded = false;
  for (int i = 0; i < NUMSPEC_INDEX_MAX; ++i) {
    const unsigned short* values = nullptr;
    int count = 0;
    if (!_getNumSpecDatas(info, values, count, g_numSpecKeys[size_t(i)]) ||
        (count > 0 && values == nullptr))
      continue;
    setEntry(eNUMSPEC_INDEX(i), values, count);
    anyLoaded = true;
  }
  return anyLoaded;
}

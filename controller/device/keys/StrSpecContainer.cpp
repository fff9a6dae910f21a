#include "StrSpecContainer.h"

#include "../hardware/Hardware.h"
#include "SpecFunctions.h"

bool StrSpecContainer::load() {
  IModelInfo* info = hardware_ ? hardware_->info() : nullptr;
  if (info == nullptr) return false;
  bool anyLoaded = false;
  for (int i = 0; i < STRSPEC_INDEX_MAX; ++i) {
    const char* const* values = nullptr;
    int count = 0;
    if (!_getStrSpecDatas(info, values, count, g_stringSpecKeys[size_t(i)]) ||
        (count > 0 && values == nullptr))
      continue;
    setEntry(eSTRSPEC_INDEX(i), values, count);
    anyLoaded = true;
  }
  return anyLoaded;
}

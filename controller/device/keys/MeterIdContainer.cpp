#include "MeterIdContainer.h"

#include <vector>

#include "../hardware/Hardware.h"

bool MeterIdContainer::load() {
  IModelInfo* info = hardware_ ? hardware_->info() : nullptr;
  if (hardware_ == nullptr || hardware_->mem() == nullptr || info == nullptr) return false;
  bool anyResolved = false;
  for (int i = 0; i < METER_INDEX_MAX; ++i) {
    const auto index = eMETER_INDEX(i);
    markUnresolved(index);
    uint16_t modelIndex = 0;
    uint16_t start = 0;
    uint16_t size = 0;
    if (!info->GetMeterIndex(&modelIndex, g_meterKeys[size_t(i)]) ||
        !info->GetMeterData(&start, &size, modelIndex))
      continue;
    const auto channels = static_cast<unsigned short>(size / 2);
    const std::vector<unsigned short> valuesPerChannel(size_t(channels) + 1, 2);
    setEntry(index, start, channels, valuesPerChannel.data());
    anyResolved = true;
  }
  return anyResolved;
}

/*
 * Resolves each meter key in two steps: the key gives the model's own index, and that index gives
 * the start and size of its range. A key that fails either step is not entered.
 */
#include "MeterIdContainer.h"

#include <vector>

#include "../hardware/Hardware.h"

bool MeterIdContainer::load() {
  IModelInfo* info = hardware_ ? hardware_->info() : nullptr;
  if (hardware_ == nullptr || hardware_->mem() == nullptr || info == nullptr) return false;
  return loadEach([&](eMETER_INDEX index) {
    uint16_t modelIndex = 0;
    uint16_t start = 0;
    uint16_t size = 0;
    if (!info->GetMeterIndex(&modelIndex, g_meterKeys[size_t(index)]) ||
        !info->GetMeterData(&start, &size, modelIndex) || !fitsBelowMark(start, size))
      return false;
    // Two values belong to a channel, so a size of 48 gives 24 channels.
    const auto channels = static_cast<unsigned short>(size / 2);
    // One spare entry, so that a key without channels still has an array to copy.
    const std::vector<unsigned short> valuesPerChannel(size_t(channels) + 1, 2);
    return setEntry(index, start, channels, valuesPerChannel.data());
  });
}

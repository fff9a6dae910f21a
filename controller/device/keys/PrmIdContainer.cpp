#include "PrmIdContainer.h"

#include <vector>

#include "../hardware/Hardware.h"

bool PrmIdContainer::load() {
  IMemAPI* mem = hardware_ ? hardware_->mem() : nullptr;
  IModelInfo* info = hardware_ ? hardware_->info() : nullptr;
  if (mem == nullptr || info == nullptr) return false;
  return loadEach([&](ePRM_INDEX index) {
    uint16_t modelIndex = 0;
    uint16_t firstId = 0;
    uint16_t idCount = 0;
    if (!info->GetPrmIndex(&modelIndex, g_prmKeys[size_t(index)]) ||
        !info->GetPrmData(&firstId, &idCount, modelIndex) || !fitsBelowMark(firstId, idCount))
      return false;
    // One spare entry, so that a key without ids still has an array to copy.
    std::vector<unsigned short> channels(size_t(idCount) + 1, 0);
    for (uint16_t j = 0; j < idCount; ++j) {
      uint16_t count = 0;
      // Only S_OK is an answer: S_FALSE is what the plug-in gives for an unknown id.
      if (mem->GetPrmChNum(uint16_t(firstId + j), count) == S_OK) channels[j] = count;
    }
    return setEntry(index, firstId, idCount, channels.data());
  });
}

bool PrmIdContainer::getPrmIdxByPrmIdCh(ePRM_INDEX& index, unsigned short& bus,
                                        unsigned short& channel, unsigned short id,
                                        unsigned short idChannel) {
  for (int i = 0; i < PRM_INDEX_MAX; ++i) {
    const Entry& entry = entries_[i];
    if (entry.base == kUnresolved) continue;
    if (entry.base <= id && id < int(entry.base) + entry.count) {
      index = ePRM_INDEX(i);
      bus = static_cast<unsigned short>(id - entry.base);
      channel = idChannel;
      return true;
    }
  }
  return false;
}

#pragma once
// The mixer's parameter memory: the model library's engine over an image of
// its own, so any number of simulated mixers live in one process. Not locked;
// the mixer serialises every call.

#include <ModelLib/CsmdApi.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace sim::mixer {

class MixerMemory {
 public:
  MixerMemory(const T_SMD_DATASET& dataSet, uint16_t modelNumber);

  std::optional<int32_t> value(uint16_t id, uint16_t channel, uint16_t index);
  // Stores the value clamped to the item's range and answers what the memory
  // then holds; nullopt for an address without an element. Channel 0xFFFF
  // writes every channel of a structure item.
  std::optional<int32_t> write(uint16_t id, uint16_t channel, int32_t value, uint16_t index);

  uint16_t channelCount(uint16_t id);
  uint16_t elementCount(uint16_t id);

  // The chunk file a bulk dump of this chunk id carries (1 scene, 3 all
  // data); empty for the other ids.
  std::vector<uint8_t> chunkFile(uint32_t chunkId);
  // Recalls a received chunk file (ids 1 and 3 to 10); false when the id is
  // not a chunk file of the memory or the file does not recall.
  bool recall(uint32_t chunkId, std::span<const uint8_t> file);

  void factoryReset() { engine_->InitMixer(); }

 private:
  const T_SMD_ITEM* item(uint16_t id) const;

  std::unique_ptr<uint8_t[]> image_;
  std::unique_ptr<CsmdApi> engine_;
};

}  // namespace sim::mixer

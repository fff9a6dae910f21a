/*
 * Wraps the model library's engine around a privately owned memory image and exposes it by item
 * id, channel and index. Item calls look the id up first, and value reads and writes also have the
 * engine check the address, so a bad one ends as nullopt or 0. Chunk ids go through one table that
 * gives the engine its file list, channel and recall settings, so building and recalling a file
 * agree on the layout.
 */
#include "MixerMemory.h"

#include <ModelLib/SmdFileLists.h>

namespace sim::mixer {

namespace {

constexpr uint16_t kPropertyValue = 7;
// As the host's own writes: the engine's task and the others see the change.
constexpr uint16_t kTaskFlagsWrite = SMD_TASKFLG_OWN | SMD_TASKFLG_OTHERS;

// One row serves a single chunk id when slots is 0, otherwise as many consecutive ids as it has
// slots. The ranges must not overlap, because the lookup takes the first match.
struct ChunkFileKind {
  uint32_t firstChunkId;
  uint16_t slots;  // 0: one file over every channel
  const char* listName;
  const T_FILE_ITEM* (*list)();
  uint16_t recallTaskFlags;
  uint32_t migrationMask;
};

constexpr ChunkFileKind kChunkFiles[] = {
    {1, 0, "CurrentScene", smd_model_GetCurrentScene, 6, 21},
    {3, 0, "All", smd_model_GetAllData, 6, 21},
    {4, 0, "MonitorEq", smd_model_GetMonitorEqData, 4, 0x10},
    {5, 0, "MicEq", smd_model_GetMicEqData, 4, 0x1},
    {6, 3, "GameEffect", smd_model_GetGameEffectData, 4, 0x4},
    {9, 2, "PresetVoice", smd_model_GetPresetVoiceData, 4, 0},
};

// The kind of a chunk id and the channel (slot) it addresses.
const ChunkFileKind* kindOf(uint32_t chunkId, uint16_t& channel) {
  // Id 7 lies in the row that starts at 6 with three slots, so it addresses channel 1; id 2 lies
  // in no row and gives null.
  for (const ChunkFileKind& kind : kChunkFiles) {
    const uint32_t slots = kind.slots == 0 ? 1 : kind.slots;
    if (chunkId >= kind.firstChunkId && chunkId < kind.firstChunkId + slots) {
      channel = kind.slots == 0 ? SMD_ALL_CHANNELS : uint16_t(chunkId - kind.firstChunkId);
      return &kind;
    }
  }
  return nullptr;
}

}  // namespace

// The engine works on the raw image pointer, so image_ must stay declared before engine_: it is
// then created first and destroyed last.
MixerMemory::MixerMemory(const T_SMD_DATASET& dataSet, uint16_t modelNumber)
    : image_(std::make_unique<uint8_t[]>(SMD_MIXER_SIZE)),
      engine_(std::make_unique<CsmdApi>(dataSet, image_.get(), SMD_MIXER_SIZE, modelNumber)) {}

// The range check comes first, so the engine is not asked for an id at or past the end of its
// items.
const T_SMD_ITEM* MixerMemory::item(uint16_t id) const {
  return id < SMD_ITEM_UID_MAX ? engine_->Item(id) : nullptr;
}

std::optional<int32_t> MixerMemory::value(uint16_t id, uint16_t channel, uint16_t index) {
  const T_SMD_ITEM* found = item(id);
  if (found == nullptr || engine_->CheckAddress(id, channel, index) < 0) return std::nullopt;
  int32_t value = 0;
  if (engine_->GetItemData(kPropertyValue, index, &value, found, channel) < 0) return std::nullopt;
  return value;
}

std::optional<int32_t> MixerMemory::write(uint16_t id, uint16_t channel, int32_t value,
                                          uint16_t index) {
  const T_SMD_ITEM* found = item(id);
  if (found == nullptr || engine_->CheckAddress(id, channel, index) < 0) return std::nullopt;
  int32_t stored = value;
  // The engine works on a local copy, which becomes the answer on success. After a refusal the
  // item is read back instead, from channel 0 when all channels were addressed.
  if (engine_->SetItemData(SMD_FLG_CLAMP, kTaskFlagsWrite, index, &stored, found, channel) >= 0) {
    return stored;
  }
  // A linked rule may refuse a value that stays stored (a game-effect type
  // without a table row): the mixer goes by what its memory holds.
  return this->value(id, channel == SMD_ALL_CHANNELS ? 0 : channel, index);
}

uint16_t MixerMemory::channelCount(uint16_t id) {
  const T_SMD_ITEM* found = item(id);
  uint16_t count = 0;
  if (found == nullptr || engine_->GetChNum(found, &count) < 0) return 0;
  return count;
}

uint16_t MixerMemory::elementCount(uint16_t id) {
  const T_SMD_ITEM* found = item(id);
  return found == nullptr ? 0 : smd_ElementCount(*found);
}

std::vector<uint8_t> MixerMemory::chunkFile(uint32_t chunkId) {
  uint16_t channel = 0;
  const ChunkFileKind* kind = kindOf(chunkId, channel);
  if (kind == nullptr) return {};
  uint32_t size = 0;
  // The size query and the build below must use the same version, list and channel, or the buffer
  // would not fit the file.
  if (engine_->GetCnvFileDataSize(&size, SMD_CHUNK_VERSION, kind->list(), channel) < 0) return {};
  std::vector<uint8_t> file(size, 0);
  if (engine_->GetCnvFileData(file.data(), size, kind->listName, 0, SMD_CHUNK_VERSION, kind->list(),
                              channel) < 0) {
    return {};
  }
  return file;
}

bool MixerMemory::recall(uint32_t chunkId, std::span<const uint8_t> file) {
  uint16_t channel = 0;
  const ChunkFileKind* kind = kindOf(chunkId, channel);
  if (kind == nullptr || file.empty()) return false;
  return engine_->RecallFileData(file.data(), uint32_t(file.size()), kind->listName,
                                 kind->recallTaskFlags, channel, 0, kind->migrationMask) >= 0;
}

}  // namespace sim::mixer

#pragma once
// Helpers for chunk-file tests: walking an item list and writing or recalling files.

#include <ModelLib/SmdFileLists.h>
#include <gtest/gtest.h>

#include <functional>

#include "ChunkBytes.h"
#include "EngineFixture.h"

// Calls visit(uid, channel) for every item and channel a file of the list carries.
inline void forEachListed(const T_FILE_ITEM* list, uint16_t channel,
                          const std::function<void(uint16_t, uint16_t)>& visit) {
  uint16_t channels = 1;
  for (const T_FILE_ITEM* e = list; e->kind != SMD_FILE_END; ++e) {
    if (e->kind & SMD_FILE_MARKER) {
      channels = uint16_t(e->kind & 0xFFFF);
    } else if (channel == SMD_ALL_CHANNELS) {
      for (uint16_t c = 0; c < channels; ++c) visit(uint16_t(e->item), c);
    } else {
      visit(uint16_t(e->item), channel);
    }
  }
}

// The chunk file of a list as the engine writes it (version 10202 unless given).
inline Bytes writeFile(TestEngine& engine, const char* name, const T_FILE_ITEM* list,
                       uint16_t channel, int32_t version = 10202) {
  uint32_t size = 0;
  EXPECT_EQ(engine.api.GetCnvFileDataSize(&size, version, list, channel), 0);
  Bytes file(size);
  EXPECT_EQ(engine.api.GetCnvFileData(file.data(), size, name, 0, version, list, channel), 0);
  return file;
}

inline int32_t recall(TestEngine& engine, const Bytes& file, const char* name, uint16_t channel,
                      uint32_t migrations = 0, uint16_t taskFlags = SMD_TASKFLG_OTHERS) {
  return engine.api.RecallFileData(file.data(), uint32_t(file.size()), name, taskFlags, channel, 0,
                                   migrations);
}

// Byte offset of an element in the image (for filling it directly, without rules).
inline uint32_t elementOffset(const T_SMD_ITEM& item, uint16_t channel, uint16_t index) {
  const uint32_t stride = item.strId == SMD_STR_VOICE  ? SMD_VOICE_STRIDE
                          : item.strId == SMD_STR_GAME ? SMD_GAME_STRIDE
                                                       : 0;
  return item.location + channel * stride + index * item.size;
}

inline void poke(TestEngine& engine, uint16_t uid, uint16_t channel, uint16_t index, int32_t v) {
  const T_SMD_ITEM& item = *engine.item(uid);
  const uint32_t at = elementOffset(item, channel, index);
  for (uint8_t b = 0; b < item.size; ++b) engine.image[at + b] = uint8_t(uint32_t(v) >> (8 * b));
}

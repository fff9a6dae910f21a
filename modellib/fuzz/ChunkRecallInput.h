#pragma once
// How the chunk-recall fuzzer reads its input: three selector bytes, then the
// chunk file. Shared with the seed writer so seeds select what they were made for.

#include <ModelLib/SmdFileLists.h>

#include <cstddef>
#include <cstdint>

struct ChunkRecallCase {
  const char* name;
  const T_FILE_ITEM* list;
};

inline constexpr ChunkRecallCase kChunkRecallCases[] = {
    {"All", fileItemMemoryTbl_AllData},
    {"All", fileItemMemoryTbl_AllDataForBackup},
    {"CurrentScene", fileItemMemoryTbl_CurrentScene},
    {"MonitorEq", fileItemMemoryTbl_MonitorEqData},
    {"MicEq", fileItemMemoryTbl_MicEqData},
    {"PresetVoice", fileItemMemoryTbl_PresetVoice},
    {"GameEffect", fileItemMemoryTbl_GameEffectData},
};
inline constexpr size_t kChunkRecallCaseCount =
    sizeof(kChunkRecallCases) / sizeof(kChunkRecallCases[0]);
// Byte 1 picks the channel: 0xFFFF or one of the slots.
inline constexpr uint16_t kChunkRecallChannels[] = {0xFFFF, 0, 1, 2};
inline constexpr size_t kChunkRecallSelectorBytes = 3;

#pragma once
// The chunk files IMemAPI exchanges: list name, item list, how a received file
// is recalled, and the command that sends one to the mixer.

#include <ModelLib/SmdFileLists.h>
#include <ModelProtocol/ProtocolTypes.h>

#include <cstdint>

struct ChunkKind {
  const char* listName;
  const T_FILE_ITEM* (*list)();
  uint16_t recallTaskFlags;
  uint32_t migrationMask;
  uint16_t firstCommand;  // plus the slot; 0: never sent
  uint16_t slots;         // 0: one file covers every channel
};

inline constexpr ChunkKind kAllChunk{"All", smd_model_GetAllData, 6, 21, 0, 0};
inline constexpr ChunkKind kSceneChunk{
    "CurrentScene", smd_model_GetCurrentScene, 6, 21, CMD_SCENE_DATA, 0};
inline constexpr ChunkKind kMonitorEqChunk{"MonitorEq", smd_model_GetMonitorEqData, 4,
                                           0x10,        CMD_MONITOR_EQ_DATA,        0};
inline constexpr ChunkKind kMicEqChunk{"MicEq", smd_model_GetMicEqData, 4, 0x1, CMD_MIC_EQ_DATA, 0};
inline constexpr ChunkKind kPresetVoiceChunk{
    "PresetVoice", smd_model_GetPresetVoiceData, 4, 0, CMD_PRESET_VOICE_DATA_1, 2};
inline constexpr ChunkKind kGameEffectChunk{"GameEffect", smd_model_GetGameEffectData, 4,
                                            0x4,          CMD_GAME_EFFECT_DATA_1,      3};

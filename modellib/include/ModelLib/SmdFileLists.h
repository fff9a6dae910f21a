#pragma once
// The item lists that chunk files are written from, generated from
// modellib/data/file_lists.csv, and the working-to-backup uid map.

#include <ModelLib/SmdTypes.h>

// One list entry: an item (uid), a channel marker (the channel count in the low
// bits) or the end of the list.
struct T_FILE_ITEM {
  int32_t kind;
  int32_t item;
};

constexpr int32_t SMD_FILE_END = 0;
constexpr int32_t SMD_FILE_ITEM = 1;
constexpr int32_t SMD_FILE_MARKER = int32_t(0x80000000);
constexpr int32_t SMD_FILE_MARKER_CHANNELS = 0xFFFF;

extern const T_FILE_ITEM fileItemMemoryTbl_AllData[];
extern const T_FILE_ITEM fileItemMemoryTbl_CurrentScene[];
extern const T_FILE_ITEM fileItemMemoryTbl_AllDataForBackup[];
extern const T_FILE_ITEM fileItemMemoryTbl_PresetVoice[];
extern const T_FILE_ITEM fileItemMemoryTbl_GameEffectData[];
extern const T_FILE_ITEM fileItemMemoryTbl_MonitorEqData[];
extern const T_FILE_ITEM fileItemMemoryTbl_MicEqData[];

constexpr uint16_t SMD_NO_BACKUP = 0xFFFF;
// The backup uid of each working uid; SMD_NO_BACKUP for the panel items.
extern const uint16_t smd_BackupUidTbl[SMD_WORKING_ITEM_COUNT];

constexpr uint16_t smd_BackupUid(uint16_t working) {
  return working < SMD_WORKING_ITEM_COUNT ? smd_BackupUidTbl[working] : SMD_NO_BACKUP;
}

extern "C" {

const T_FILE_ITEM* smd_model_GetAllData();
const T_FILE_ITEM* smd_model_GetAllDataForBackup();
const T_FILE_ITEM* smd_model_GetCurrentScene();
const T_FILE_ITEM* smd_model_GetPresetVoiceData();
const T_FILE_ITEM* smd_model_GetGameEffectData();
const T_FILE_ITEM* smd_model_GetMonitorEqData();
const T_FILE_ITEM* smd_model_GetMicEqData();

}  // extern "C"

/*
 * Hands out the shared file-item tables through plain accessor functions, so that a caller can
 * fetch the list for one kind of data without naming the table; each returns a pointer, not a
 * copy.
 */
#include <ModelLib/SmdFileLists.h>

const T_FILE_ITEM* smd_model_GetAllData() {
  return fileItemMemoryTbl_AllData;
}

const T_FILE_ITEM* smd_model_GetAllDataForBackup() {
  return fileItemMemoryTbl_AllDataForBackup;
}

const T_FILE_ITEM* smd_model_GetCurrentScene() {
  return fileItemMemoryTbl_CurrentScene;
}

const T_FILE_ITEM* smd_model_GetPresetVoiceData() {
  return fileItemMemoryTbl_PresetVoice;
}

const T_FILE_ITEM* smd_model_GetGameEffectData() {
  return fileItemMemoryTbl_GameEffectData;
}

const T_FILE_ITEM* smd_model_GetMonitorEqData() {
  return fileItemMemoryTbl_MonitorEqData;
}

const T_FILE_ITEM* smd_model_GetMicEqData() {
  return fileItemMemoryTbl_MicEqData;
}

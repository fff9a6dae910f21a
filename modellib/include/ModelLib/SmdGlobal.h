#pragma once
// The plain exported functions over one process-wide engine whose image is
// gl_mixer. Each model plug-in links its own copy (ModelGlobal_<model>), built
// with that model's data set; the engine has no lock. C linkage, so a
// bundle's version script can export them by their plain names.

#include <ModelLib/SmdTypes.h>

struct T_MIXER {
  uint8_t bytes[SMD_MIXER_SIZE];
};
static_assert(sizeof(T_MIXER) == SMD_MIXER_SIZE);

extern "C" {

extern T_MIXER gl_mixer;

// Builds the engine over gl_mixer, which runs InitMixer; 0.
int32_t smd_Init(uint16_t modelNumber);
// The functions below answer SMD_ERR_FAIL before smd_Init.
int32_t smd_InitMixer();
void smd_SetDbgOnf();
uint8_t* smd_GetMixerAdr();
uint32_t smd_GetMixerSize();
int32_t smd_SetItemData(uint16_t flags, uint16_t taskFlags, uint16_t index, int32_t* value,
                        uint16_t uid, uint16_t channel);
int32_t smd_GetItemData(uint16_t what, uint16_t index, int32_t* value, uint16_t uid,
                        uint16_t channel);
int32_t smd_SetValidFlg(uint16_t channel, uint16_t uid, bool on);
int32_t smd_GetDirtyFlg(uint32_t task, uint16_t channel, uint16_t uid);
int32_t smd_GetDetailFlg(uint32_t task, uint32_t* bits);
// The change-assign bitmap of the uid's channel structure.
int32_t smd_GetChChgAsgn(uint32_t task, uint8_t* bitmap, uint16_t uid);
int32_t smd_GetChNum(uint16_t uid, uint16_t* count);
int32_t smd_GetMixerBlock(uint32_t id, uint32_t size, uint8_t* buffer, uint16_t slot);
int32_t smd_SyncBackupBlockData(uint32_t mask, uint8_t direction);
int32_t smd_CheckUpdateBlockData(uint32_t mask);

// Chunk files of the process-wide engine. size is in and out: on entry the bytes
// buffer holds, on return the file's size. A null buffer asks for the size only; a
// buffer too small for the file gets nothing and SMD_ERR_SIZE. Slot 0xFFFF: every slot.
int32_t smd_GetAllData(uint32_t* size, uint8_t* buffer);
int32_t smd_GetAllDataForBackup(uint32_t* size, uint8_t* buffer);
int32_t smd_GetCurrentScene(uint32_t* size, uint8_t* buffer);
int32_t smd_GetMonitorEqData(uint32_t* size, uint8_t* buffer);
int32_t smd_GetMicEqData(uint32_t* size, uint8_t* buffer);
int32_t smd_GetPresetVoiceData(uint32_t* size, uint8_t* buffer, uint16_t slot);
int32_t smd_GetGameEffectData(uint32_t* size, uint8_t* buffer, uint16_t slot);
// Recalls with task flags 4 and the migrations of each kind of file.
int32_t smd_SetAllData(const uint8_t* data, uint32_t size);
int32_t smd_SetAllDataForBackup(const uint8_t* data, uint32_t size);
int32_t smd_SetCurrentScene(const uint8_t* data, uint32_t size);
int32_t smd_SetMonitorEqData(const uint8_t* data, uint32_t size);
int32_t smd_SetMicEqData(const uint8_t* data, uint32_t size);
int32_t smd_SetPresetVoiceData(const uint8_t* data, uint32_t size, uint16_t slot);
int32_t smd_SetGameEffectData(const uint8_t* data, uint32_t size, uint16_t slot);

}  // extern "C"

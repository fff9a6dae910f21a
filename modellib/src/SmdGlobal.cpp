/*
 * Plain function entry points over a single engine and the global mixer image it works on.
 * smd_Init has to come first: it clears the image and creates the engine, and until then the calls
 * that need the engine return SMD_ERR_FAIL. Item calls turn a uid into an item and forward it.
 * File calls go through getFile and setFile, and vary in name, item list, slot and the EQ
 * migrations they ask for.
 */
#include <ModelConfig.h>
#include <ModelLib/CsmdApi.h>
#include <ModelLib/CsmdRecallPostProcess.h>
#include <ModelLib/SmdGlobal.h>

#include <memory>

T_MIXER gl_mixer;

namespace {
// Holds null until smd_Init fills it, which is what the checks in the calls below test. Being a
// function-local static, it is constructed on first use and does not depend on the order of global
// initialisation.
std::unique_ptr<CsmdApi>& engine() {
  static std::unique_ptr<CsmdApi> instance;
  return instance;
}

using Migration = CsmdRecallPostProcess;
// Kept apart from the backup set so that a recall can migrate one copy of the EQs and leave the
// other as it is.
constexpr uint32_t kWorkingEqs = Migration::kMicEq | Migration::kGameEq | Migration::kMonitorEq;
constexpr uint32_t kBackupEqs =
    Migration::kMicEqBackup | Migration::kGameEqBackup | Migration::kMonitorEqBackup;

// On entry *size is the buffer's capacity. With a null buffer the call stops after measuring, so a
// caller can ask for the size, allocate, and call again with a buffer.
int32_t getFile(uint32_t* size, uint8_t* buffer, const char* name, const T_FILE_ITEM* list,
                uint16_t channel) {
  if (!engine()) return SMD_ERR_FAIL;
  if (size == nullptr) return SMD_ERR_ARGUMENT;
  // Saved first, because the measuring call is given the same pointer and the capacity is still
  // needed afterwards.
  const uint32_t capacity = *size;
  const int32_t measured = engine()->GetCnvFileDataSize(size, SMD_CHUNK_VERSION, list, channel);
  if (measured < 0 || buffer == nullptr) return measured;
  return engine()->GetCnvFileData(buffer, capacity, name, 0, SMD_CHUNK_VERSION, list, channel);
}

// The migrations mask says which old EQs may be converted after the recall; 0 asks for none.
int32_t setFile(const uint8_t* data, uint32_t size, const char* name, uint16_t channel,
                uint32_t migrations) {
  if (!engine()) return SMD_ERR_FAIL;
  return engine()->RecallFileData(data, size, name, SMD_TASKFLG_OTHERS, channel, 0, migrations);
}
}  // namespace

int32_t smd_Init(uint16_t modelNumber) {
  // The old engine is destroyed first because it was given a pointer to gl_mixer.bytes, and the
  // next line wipes those bytes. A second call therefore starts over with a fresh engine and a
  // cleared image.
  engine().reset();
  gl_mixer = T_MIXER{};
  engine() = std::make_unique<CsmdApi>(model_config::kDataSet, gl_mixer.bytes, SMD_MIXER_SIZE,
                                       modelNumber);
  return SMD_OK;
}

int32_t smd_InitMixer() {
  if (!engine()) return SMD_ERR_FAIL;
  engine()->InitMixer();
  return SMD_OK;
}

void smd_SetDbgOnf() {}

// Returns the same bytes the engine was given, and works before smd_Init too because the image is
// a global. Writing through this pointer raises no change marks.
uint8_t* smd_GetMixerAdr() {
  return gl_mixer.bytes;
}

uint32_t smd_GetMixerSize() {
  return SMD_MIXER_SIZE;
}

int32_t smd_SetItemData(uint16_t flags, uint16_t taskFlags, uint16_t index, int32_t* value,
                        uint16_t uid, uint16_t channel) {
  if (!engine()) return SMD_ERR_FAIL;
  return engine()->SetItemData(flags, taskFlags, index, value, engine()->Item(uid), channel);
}

int32_t smd_GetItemData(uint16_t what, uint16_t index, int32_t* value, uint16_t uid,
                        uint16_t channel) {
  if (!engine()) return SMD_ERR_FAIL;
  return engine()->GetItemData(what, index, value, engine()->Item(uid), channel);
}

int32_t smd_SetValidFlg(uint16_t channel, uint16_t uid, bool on) {
  if (!engine()) return SMD_ERR_FAIL;
  return engine()->SetValidFlg(channel, engine()->Item(uid), on);
}

int32_t smd_GetDirtyFlg(uint32_t task, uint16_t channel, uint16_t uid) {
  if (!engine()) return SMD_ERR_FAIL;
  return engine()->GetDirtyFlg(task, channel, engine()->Item(uid));
}

int32_t smd_GetDetailFlg(uint32_t task, uint32_t* bits) {
  if (!engine()) return SMD_ERR_FAIL;
  return engine()->GetDetailFlg(task, bits);
}

int32_t smd_GetChChgAsgn(uint32_t task, uint8_t* bitmap, uint16_t uid) {
  if (!engine()) return SMD_ERR_FAIL;
  const T_SMD_ITEM* item = engine()->Item(uid);
  // The item's strId is read below, so a uid without an item has to be stopped here instead of
  // being passed on.
  if (item == nullptr) return SMD_ERR_STORAGE;
  return engine()->GetChChgAsgn(task, bitmap, item, item->strId);
}

int32_t smd_GetChNum(uint16_t uid, uint16_t* count) {
  if (!engine()) return SMD_ERR_FAIL;
  return engine()->GetChNum(engine()->Item(uid), count);
}

int32_t smd_GetMixerBlock(uint32_t id, uint32_t size, uint8_t* buffer, uint16_t slot) {
  if (!engine()) return SMD_ERR_FAIL;
  return engine()->GetBlockData(id, size, buffer, slot);
}

int32_t smd_SyncBackupBlockData(uint32_t mask, uint8_t direction) {
  if (!engine()) return SMD_ERR_FAIL;
  return engine()->SyncBackupBlockData(mask, direction);
}

int32_t smd_CheckUpdateBlockData(uint32_t mask) {
  if (!engine()) return SMD_ERR_FAIL;
  return engine()->CheckUpdateBlockData(mask);
}

int32_t smd_GetAllData(uint32_t* size, uint8_t* buffer) {
  return getFile(size, buffer, "All", fileItemMemoryTbl_AllData, SMD_ALL_CHANNELS);
}

// Uses the same file name as smd_GetAllData; the item list is what sets the two apart.
int32_t smd_GetAllDataForBackup(uint32_t* size, uint8_t* buffer) {
  return getFile(size, buffer, "All", fileItemMemoryTbl_AllDataForBackup, SMD_ALL_CHANNELS);
}

int32_t smd_GetCurrentScene(uint32_t* size, uint8_t* buffer) {
  return getFile(size, buffer, "CurrentScene", fileItemMemoryTbl_CurrentScene, SMD_ALL_CHANNELS);
}

int32_t smd_GetMonitorEqData(uint32_t* size, uint8_t* buffer) {
  return getFile(size, buffer, "MonitorEq", fileItemMemoryTbl_MonitorEqData, SMD_ALL_CHANNELS);
}

int32_t smd_GetMicEqData(uint32_t* size, uint8_t* buffer) {
  return getFile(size, buffer, "MicEq", fileItemMemoryTbl_MicEqData, SMD_ALL_CHANNELS);
}

// The slot goes where the files for the whole mixer pass SMD_ALL_CHANNELS.
int32_t smd_GetPresetVoiceData(uint32_t* size, uint8_t* buffer, uint16_t slot) {
  return getFile(size, buffer, "PresetVoice", fileItemMemoryTbl_PresetVoice, slot);
}

int32_t smd_GetGameEffectData(uint32_t* size, uint8_t* buffer, uint16_t slot) {
  return getFile(size, buffer, "GameEffect", fileItemMemoryTbl_GameEffectData, slot);
}

int32_t smd_SetAllData(const uint8_t* data, uint32_t size) {
  return setFile(data, size, "All", SMD_ALL_CHANNELS, kWorkingEqs);
}

// Differs from smd_SetAllData only in the migrations: the old EQs are converted in the backup
// copies, not in the working ones.
int32_t smd_SetAllDataForBackup(const uint8_t* data, uint32_t size) {
  return setFile(data, size, "All", SMD_ALL_CHANNELS, kBackupEqs);
}

int32_t smd_SetCurrentScene(const uint8_t* data, uint32_t size) {
  return setFile(data, size, "CurrentScene", SMD_ALL_CHANNELS, kWorkingEqs);
}

// Limited to the monitor EQ, so recalling this file does not ask for the mic or game EQs to be
// rewritten from their old items.
int32_t smd_SetMonitorEqData(const uint8_t* data, uint32_t size) {
  return setFile(data, size, "MonitorEq", SMD_ALL_CHANNELS, Migration::kMonitorEq);
}

int32_t smd_SetMicEqData(const uint8_t* data, uint32_t size) {
  return setFile(data, size, "MicEq", SMD_ALL_CHANNELS, Migration::kMicEq);
}

// Passes no EQ migration, so old EQ items are left alone even for old data.
int32_t smd_SetPresetVoiceData(const uint8_t* data, uint32_t size, uint16_t slot) {
  return setFile(data, size, "PresetVoice", slot, 0);
}

// The slot goes along with kGameEq, the migration that Run can confine to a single slot.
int32_t smd_SetGameEffectData(const uint8_t* data, uint32_t size, uint16_t slot) {
  return setFile(data, size, "GameEffect", slot, Migration::kGameEq);
}

#include <ModelConfig.h>
#include <ModelLib/CsmdApi.h>
#include <ModelLib/SmdGlobal.h>

#include <memory>

T_MIXER gl_mixer;

namespace {
std::unique_ptr<CsmdApi>& engine() {
  static std::unique_ptr<CsmdApi> instance;
  return instance;
}
}  // namespace

int32_t smd_Init(uint16_t modelNumber) {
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

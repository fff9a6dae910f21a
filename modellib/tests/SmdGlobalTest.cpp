// The process-wide smd_ functions over gl_mixer, built once per model.

#include <ModelConfig.h>
#include <ModelLib/SmdGlobal.h>
#include <ModelLib/SmdUid.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SmdGlobal, FunctionsRefuseWorkBeforeInit) {
  int32_t v = 0;
  EXPECT_EQ(smd_GetItemData(7, 0, &v, SMD_UID_MicLevel, 0), SMD_ERR_FAIL);
  EXPECT_EQ(smd_SetItemData(1, 6, 0, &v, SMD_UID_MicLevel, 0), SMD_ERR_FAIL);
  EXPECT_EQ(smd_InitMixer(), SMD_ERR_FAIL);
  EXPECT_EQ(smd_SyncBackupBlockData(0x100, 1), SMD_ERR_FAIL);
  EXPECT_EQ(smd_GetMixerAdr(), gl_mixer.bytes);
  EXPECT_EQ(smd_GetMixerSize(), 3660u);
}

TEST(SmdGlobal, InitBuildsTheModelsImageInGlMixer) {
  ASSERT_EQ(smd_Init(model_config::kModelNumber), 0);
  smd_SetDbgOnf();
  const bool qk20 = std::string(model_config::kModelName) == "QK20";
  EXPECT_EQ(gl_mixer.bytes[1834], qk20 ? 64 : 0);            // StreamingMicLevel
  EXPECT_EQ(gl_mixer.bytes[1845], qk20 ? 1 : 0);             // StreamingMicLink
  EXPECT_EQ(gl_mixer.bytes[636 + 336 + 171], qk20 ? 5 : 3);  // GameFxType of slot 1
  int32_t v = 0;
  EXPECT_EQ(smd_GetItemData(7, 1, &v, SMD_UID_MicEqName_ForBackup, 0), 0);
  EXPECT_EQ(v, 'H');
}

TEST(SmdGlobal, EngineOperationsWorkOnGlMixer) {
  ASSERT_EQ(smd_Init(model_config::kModelNumber), 0);
  int32_t v = 20;
  EXPECT_EQ(smd_SetItemData(1, 6, 0, &v, SMD_UID_MicGateLevel, 0), 1);
  EXPECT_EQ(gl_mixer.bytes[33], 20);
  EXPECT_EQ(smd_GetDirtyFlg(4, 0, SMD_UID_MicGateLevel), 1);
  uint32_t bits = 0;
  EXPECT_EQ(smd_GetDetailFlg(4, &bits), 0);
  EXPECT_EQ(bits, 0x102u);
  uint16_t count = 0;
  EXPECT_EQ(smd_GetChNum(SMD_UID_GameFxType, &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(smd_GetChNum(900, &count), SMD_ERR_STORAGE);
  EXPECT_EQ(smd_SetValidFlg(0, SMD_UID_MicLevel, false), 0);
  v = 1;
  EXPECT_EQ(smd_SetItemData(1, 6, 0, &v, SMD_UID_VoiceRevOnf, 1), 1);
  uint8_t bitmap[4] = {};
  EXPECT_EQ(smd_GetChChgAsgn(4, bitmap, SMD_UID_VoiceRevOnf), 0);
  EXPECT_EQ(bitmap[0], 0x2);
  EXPECT_EQ(smd_GetChChgAsgn(4, bitmap, SMD_UID_MicLevel), SMD_ERR);
}

TEST(SmdGlobal, BlocksAndBackups) {
  ASSERT_EQ(smd_Init(model_config::kModelNumber), 0);
  uint8_t block[208];
  EXPECT_EQ(smd_GetMixerBlock(0x100, 208, block, 0), 0);
  EXPECT_EQ(block[1], 50);  // MicGateLevel
  EXPECT_EQ(smd_GetMixerBlock(0x100, 208, block, 1), SMD_ERR);
  int32_t v = 80;
  smd_SetItemData(1, 6, 0, &v, SMD_UID_MicGateLevel, 0);
  EXPECT_EQ(gl_mixer.bytes[3], 1);  // DirtyFlagMic
  EXPECT_EQ(smd_SyncBackupBlockData(0x100, 1), 0);
  EXPECT_EQ(gl_mixer.bytes[3], 0);
  EXPECT_EQ(gl_mixer.bytes[33 + 1814], 80);
  gl_mixer.bytes[33] = 10;
  EXPECT_EQ(smd_CheckUpdateBlockData(0x100), 0);
  EXPECT_EQ(gl_mixer.bytes[3], 1);
  EXPECT_EQ(smd_SyncBackupBlockData(0x100, 0), 0);
  EXPECT_EQ(gl_mixer.bytes[33], 80);
  EXPECT_EQ(smd_InitMixer(), 0);
  EXPECT_EQ(gl_mixer.bytes[33], 50);
}

}  // namespace

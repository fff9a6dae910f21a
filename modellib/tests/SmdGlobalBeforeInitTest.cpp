// The smd_ functions before smd_Init. Its own binary: once a process has called
// smd_Init there is no going back, so these cases cannot share a process with those.

#include <ModelLib/SmdGlobal.h>
#include <ModelLib/SmdUid.h>
#include <gtest/gtest.h>

namespace {

TEST(SmdGlobalBeforeInit, FunctionsRefuseWork) {
  int32_t v = 0;
  EXPECT_EQ(smd_GetItemData(7, 0, &v, SMD_UID_MicLevel, 0), SMD_ERR_FAIL);
  EXPECT_EQ(smd_SetItemData(1, 6, 0, &v, SMD_UID_MicLevel, 0), SMD_ERR_FAIL);
  EXPECT_EQ(smd_InitMixer(), SMD_ERR_FAIL);
  EXPECT_EQ(smd_SyncBackupBlockData(0x100, 1), SMD_ERR_FAIL);
  uint32_t size = 0;
  EXPECT_EQ(smd_GetAllData(&size, nullptr), SMD_ERR_FAIL);
  EXPECT_EQ(smd_GetGameEffectData(&size, nullptr, 0), SMD_ERR_FAIL);
  const uint8_t byte = 0;
  EXPECT_EQ(smd_SetAllData(&byte, 1), SMD_ERR_FAIL);
  EXPECT_EQ(smd_SetPresetVoiceData(&byte, 1, 0), SMD_ERR_FAIL);
}

TEST(SmdGlobalBeforeInit, ImageAddressAndSizeNeedNoEngine) {
  EXPECT_EQ(smd_GetMixerAdr(), gl_mixer.bytes);
  EXPECT_EQ(smd_GetMixerSize(), 3660u);
}

}  // namespace

// The process-wide smd_ functions over gl_mixer, built once per model. Every case
// starts with smd_Init, so none depends on what ran before it in the process.

#include <ModelConfig.h>
#include <ModelLib/SmdFileLists.h>
#include <ModelLib/SmdGlobal.h>
#include <ModelLib/SmdUid.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChunkBytes.h"

namespace {

TEST(SmdGlobal, InitBuildsTheModelsImageInGlMixer) {
  ASSERT_EQ(smd_Init(model_config::kModelNumber), 0);
  smd_SetDbgOnf();
  const bool qk20 = std::string(model_config::kModelName) == "QK20";
  EXPECT_EQ(gl_mixer.bytes[1834], qk20 ? 64 : 0);            // StreamingMicLevel
  EXPECT_EQ(gl_mixer.bytes[1845], qk20 ? 1 : 0);             // StreamingMicLink
  // The game effect slots start at byte 636 and are 336 bytes apart, with the type 171 bytes into
  // a slot, so slot 1's type is byte 1143.
  EXPECT_EQ(gl_mixer.bytes[636 + 336 + 171], qk20 ? 5 : 3);  // GameFxType of slot 1
  int32_t v = 0;
  EXPECT_EQ(smd_GetItemData(7, 1, &v, SMD_UID_MicEqName_ForBackup, 0), 0);
  EXPECT_EQ(v, 'H');
}

// The expected flags and bytes build on each other: the gate level write comes first, and the
// dirty flag and the detail bits read afterwards are its result.
TEST(SmdGlobal, EngineOperationsWorkOnGlMixer) {
  ASSERT_EQ(smd_Init(model_config::kModelNumber), 0);
  int32_t v = 20;
  // A write that changes the value answers 1, not 0. The level starts at 50, so 20 is a change.
  EXPECT_EQ(smd_SetItemData(1, 6, 0, &v, SMD_UID_MicGateLevel, 0), 1);
  EXPECT_EQ(gl_mixer.bytes[33], 20);
  EXPECT_EQ(smd_GetDirtyFlg(4, 0, SMD_UID_MicGateLevel), 1);
  uint32_t bits = 0;
  EXPECT_EQ(smd_GetDetailFlg(4, &bits), 0);
  EXPECT_EQ(bits, 0x102u);
  uint16_t count = 0;
  EXPECT_EQ(smd_GetChNum(SMD_UID_GameFxType, &count), 0);
  EXPECT_EQ(count, 3);
  // 900 is above the last parameter id, so the call reports a storage error.
  EXPECT_EQ(smd_GetChNum(900, &count), SMD_ERR_STORAGE);
  EXPECT_EQ(smd_SetValidFlg(0, SMD_UID_MicLevel, false), 0);
  v = 1;
  // The last argument is the slot. Writing slot 1 sets bit 1 of the change bitmap, which gives the
  // 0x2 expected below. SMD_UID_MicLevel is refused by the same query.
  EXPECT_EQ(smd_SetItemData(1, 6, 0, &v, SMD_UID_VoiceRevOnf, 1), 1);
  uint8_t bitmap[4] = {};
  EXPECT_EQ(smd_GetChChgAsgn(4, bitmap, SMD_UID_VoiceRevOnf), 0);
  EXPECT_EQ(bitmap[0], 0x2);
  EXPECT_EQ(smd_GetChChgAsgn(4, bitmap, SMD_UID_MicLevel), SMD_ERR);
}

// Follows one byte, the mic gate level, between the working image and its backup 1814 bytes
// further on. The order matters, because each step starts from the state the one before it left.
TEST(SmdGlobal, BlocksAndBackups) {
  ASSERT_EQ(smd_Init(model_config::kModelNumber), 0);
  uint8_t block[208];
  EXPECT_EQ(smd_GetMixerBlock(0x100, 208, block, 0), 0);
  // Block 0x100 starts at image byte 32, so the level at byte 33 is byte 1 of the block.
  EXPECT_EQ(block[1], 50);  // MicGateLevel
  EXPECT_EQ(smd_GetMixerBlock(0x100, 208, block, 1), SMD_ERR);
  int32_t v = 80;
  smd_SetItemData(1, 6, 0, &v, SMD_UID_MicGateLevel, 0);
  EXPECT_EQ(gl_mixer.bytes[3], 1);  // DirtyFlagMic
  // With 1 as the last argument the working block is copied to the backup, so byte 1847 becomes 80
  // and the dirty flag clears.
  EXPECT_EQ(smd_SyncBackupBlockData(0x100, 1), 0);
  EXPECT_EQ(gl_mixer.bytes[3], 0);
  EXPECT_EQ(gl_mixer.bytes[33 + 1814], 80);
  // Writing the byte directly goes round the setter, so the dirty flag stays 0 until
  // smd_CheckUpdateBlockData finds that the block differs from its backup.
  gl_mixer.bytes[33] = 10;
  EXPECT_EQ(smd_CheckUpdateBlockData(0x100), 0);
  EXPECT_EQ(gl_mixer.bytes[3], 1);
  // With 0 the copy runs the other way: the backup's 80 replaces the 10. smd_InitMixer then brings
  // back the default of 50.
  EXPECT_EQ(smd_SyncBackupBlockData(0x100, 0), 0);
  EXPECT_EQ(gl_mixer.bytes[33], 80);
  EXPECT_EQ(smd_InitMixer(), 0);
  EXPECT_EQ(gl_mixer.bytes[33], 50);
}

using Getter = int32_t (*)(uint32_t*, uint8_t*);

// Fetches a file in two calls: a null buffer asks for the size, then the same variable passes the
// capacity in and brings the written size out. The checks are EXPECT because a fatal gtest
// assertion cannot be used in a function that returns a value.
std::vector<uint8_t> take(Getter get) {
  uint32_t size = 0;
  EXPECT_EQ(get(&size, nullptr), 0);
  std::vector<uint8_t> file(size);
  EXPECT_EQ(get(&size, file.data()), 0);
  EXPECT_EQ(size, file.size());
  return file;
}

TEST(SmdGlobal, AllDataRoundTripsThroughGlMixer) {
  ASSERT_EQ(smd_Init(model_config::kModelNumber), 0);
  const std::vector<uint8_t> file = take(smd_GetAllData);
  EXPECT_EQ(file.size(), 3042u);
  // Both bytes are changed after the file is taken, so finding 50 and 1 again proves that the
  // recall wrote them.
  gl_mixer.bytes[33] = 77;   // MicGateLevel
  gl_mixer.bytes[1842] = 0;  // StreamingHdmiOutOnf
  EXPECT_EQ(smd_SetAllData(file.data(), uint32_t(file.size())), 0);
  EXPECT_EQ(gl_mixer.bytes[33], 50);
  EXPECT_EQ(gl_mixer.bytes[1842], 1);
  uint32_t bits = 0;
  smd_GetDetailFlg(4, &bits);
  EXPECT_EQ(bits & 0x500u, 0x500u);  // task flags 4: the observer task hears of it
}

TEST(SmdGlobal, BackupDataRoundTripsThroughGlMixer) {
  ASSERT_EQ(smd_Init(model_config::kModelNumber), 0);
  const std::vector<uint8_t> file = take(smd_GetAllDataForBackup);
  EXPECT_EQ(file.size(), 2997u);
  // Byte 1847 is the backup copy of the gate level; this file restores the backup area, so the
  // working byte at 33 is not the one to check.
  gl_mixer.bytes[33 + 1814] = 77;
  EXPECT_EQ(smd_SetAllDataForBackup(file.data(), uint32_t(file.size())), 0);
  EXPECT_EQ(gl_mixer.bytes[33 + 1814], 50);
}

TEST(SmdGlobal, BlockFilesRoundTrip) {
  ASSERT_EQ(smd_Init(model_config::kModelNumber), 0);
  const struct {
    Getter get;
    int32_t (*set)(const uint8_t*, uint32_t);
    uint32_t offset;  // a byte the file carries
  } cases[] = {
      {smd_GetCurrentScene, smd_SetCurrentScene, 33},
      {smd_GetMonitorEqData, smd_SetMonitorEqData, 1675},  // MonitorEqV21Onf
      {smd_GetMicEqData, smd_SetMicEqData, 73},            // MicEqV21Onf
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> file = take(c.get);
    const uint8_t kept = gl_mixer.bytes[c.offset];
    // Flipping the lowest bit guarantees a value other than the one in the file and keeps an
    // on/off byte within 0 and 1.
    gl_mixer.bytes[c.offset] = uint8_t(kept ^ 1);
    EXPECT_EQ(c.set(file.data(), uint32_t(file.size())), 0) << c.offset;
    EXPECT_EQ(gl_mixer.bytes[c.offset], kept) << c.offset;
  }
}

TEST(SmdGlobal, SlotFilesRoundTrip) {
  ASSERT_EQ(smd_Init(model_config::kModelNumber), 0);
  uint32_t size = 0;
  ASSERT_EQ(smd_GetPresetVoiceData(&size, nullptr, 1), 0);
  std::vector<uint8_t> voice(size);
  ASSERT_EQ(smd_GetPresetVoiceData(&size, voice.data(), 1), 0);
  EXPECT_EQ(smd_SetPresetVoiceData(voice.data(), size, 0), 0);  // slot 1's voice into slot 0
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gl_mixer.bytes + 245)), "Radio voice");
  // With 0xFFFF in place of a slot number, the file is not tied to slot 0: the type cleared in
  // slot 1 below comes back from it.
  ASSERT_EQ(smd_GetGameEffectData(&size, nullptr, 0xFFFF), 0);
  std::vector<uint8_t> game(size);
  ASSERT_EQ(smd_GetGameEffectData(&size, game.data(), 0xFFFF), 0);
  gl_mixer.bytes[636 + 336 + 171] = 0;  // GameFxType of slot 1
  EXPECT_EQ(smd_SetGameEffectData(game.data(), size, 0xFFFF), 0);
  EXPECT_NE(gl_mixer.bytes[636 + 336 + 171], 0);
  // Voices have slots 0 and 1 and game effects 0 to 2, so 2 and 3 are the first slot numbers to be
  // refused.
  EXPECT_EQ(smd_GetPresetVoiceData(&size, nullptr, 2), SMD_ERR);
  EXPECT_EQ(smd_GetGameEffectData(&size, nullptr, 3), SMD_ERR);
}

// The size is in and out: a buffer too small for the file gets nothing.
// A file older than 10202 has its old EQs converted by the recall; each function
// converts its own. Old low-band index 50 becomes 280 Hz in new band 1.
TEST(SmdGlobal, RecallsMigrateTheirOwnEqs) {
  using Setter = int32_t (*)(const uint8_t*, uint32_t);
  // Each EQ has one bit, and a case's migrations value is the sum of the bits its function must
  // convert. 21 is 0x1 + 0x4 + 0x10, the three working EQs; 42 is 0x2 + 0x8 + 0x20, their backups.
  const struct {
    uint32_t bit;
    uint16_t oldFreq;
    uint16_t newFreq;
  } eqs[] = {
      {0x1, SMD_UID_MicEqLoFreq, SMD_UID_MicEqV21F},
      {0x2, SMD_UID_MicEqLoFreq_ForBackup, SMD_UID_MicEqV21F_ForBackup},
      {0x4, SMD_UID_GameEqTotalLoFreq, SMD_UID_GameEqV21F},
      {0x8, SMD_UID_GameEqTotalLoFreq_ForBackup, SMD_UID_GameEqV21F_ForBackup},
      {0x10, SMD_UID_MonitorEqLoFreq, SMD_UID_MonitorEqV21F},
      {0x20, SMD_UID_MonitorEqLoFreq_ForBackup, SMD_UID_MonitorEqV21F_ForBackup},
  };
  const struct {
    const char* name;
    const char* list;
    Setter set;
    uint32_t migrations;
  } cases[] = {
      {"smd_SetAllData", "All", smd_SetAllData, 21},
      {"smd_SetAllDataForBackup", "All", smd_SetAllDataForBackup, 42},
      {"smd_SetCurrentScene", "CurrentScene", smd_SetCurrentScene, 21},
      {"smd_SetMonitorEqData", "MonitorEq", smd_SetMonitorEqData, 16},
      {"smd_SetMicEqData", "MicEq", smd_SetMicEqData, 1},
      {"smd_SetPresetVoiceData", "PresetVoice",
       [](const uint8_t* d, uint32_t s) { return smd_SetPresetVoiceData(d, s, 0xFFFF); }, 0},
      {"smd_SetGameEffectData", "GameEffect",
       [](const uint8_t* d, uint32_t s) { return smd_SetGameEffectData(d, s, 0xFFFF); }, 4},
  };
  constexpr int32_t kOldIndex = 50;
  constexpr int32_t kHertz = 280;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh image for every case, so that a conversion done by the previous function is not
    // counted for this one.
    ASSERT_EQ(smd_Init(model_config::kModelNumber), 0);
    for (uint16_t slot = 0; slot < 3; ++slot) {
      int32_t one = 1;  // the old low band is a shelf, so it lands in band 1
      smd_SetItemData(1, 6, 0, &one, SMD_UID_GameEqTotalLoShape, slot);
      one = 1;
      smd_SetItemData(1, 6, 0, &one, SMD_UID_GameEqTotalLoShape_ForBackup, slot);
    }
    for (const auto& eq : eqs) {
      for (uint16_t slot = 0; slot < 3; ++slot) {
        int32_t index = kOldIndex;
        smd_SetItemData(1, 6, 0, &index, eq.oldFreq, slot);
        int32_t hz = 0;
        smd_GetItemData(7, 0, &hz, eq.newFreq, 0);
        // If the new band already stood at 280 Hz, the check after the recall would pass without
        // any conversion.
        ASSERT_NE(hz, kHertz) << eq.newFreq;
      }
    }
    // 10201 is one below the version at which conversion stops, so the recall has to convert.
    const Bytes file = FileBodies{}.file(c.list, 10201);
    c.set(file.data(), uint32_t(file.size()));
    for (const auto& eq : eqs) {
      const bool game = eq.bit == 0x4 || eq.bit == 0x8;
      for (uint16_t slot = 0; slot < (game ? 3 : 1); ++slot) {
        int32_t hz = 0;
        EXPECT_EQ(smd_GetItemData(7, 0, &hz, eq.newFreq, slot), 0);
        // Compares two truths, so it fails both when a listed EQ was not converted and when an
        // unlisted one was. For smd_SetMicEqData only bit 0x1 may show 280 Hz; the other five must
        // not.
        EXPECT_EQ(hz == kHertz, (c.migrations & eq.bit) != 0) << eq.newFreq << " slot " << slot;
      }
    }
  }
}

TEST(SmdGlobal, ChunkGetterRefusesASmallBuffer) {
  ASSERT_EQ(smd_Init(model_config::kModelNumber), 0);
  uint32_t size = 0;
  ASSERT_EQ(smd_GetMicEqData(&size, nullptr), 0);
  // One byte short and filled with 0xAA, so that even a partial write would show. The refused call
  // still reports the full size through capacity.
  std::vector<uint8_t> small(size - 1, 0xAA);
  uint32_t capacity = uint32_t(small.size());
  EXPECT_EQ(smd_GetMicEqData(&capacity, small.data()), SMD_ERR_SIZE);
  EXPECT_EQ(capacity, size);
  EXPECT_EQ(small, std::vector<uint8_t>(size - 1, 0xAA));
  EXPECT_EQ(smd_GetMicEqData(nullptr, small.data()), SMD_ERR_ARGUMENT);
  // The same filler bytes serve as a file in which no chunk can be found.
  EXPECT_EQ(smd_SetMicEqData(small.data(), uint32_t(small.size())), SMD_ERR_NO_CHUNK);
}

TEST(SmdGlobal, ListGettersAnswerTheLists) {
  EXPECT_EQ(smd_model_GetAllData(), fileItemMemoryTbl_AllData);
  EXPECT_EQ(smd_model_GetAllDataForBackup(), fileItemMemoryTbl_AllDataForBackup);
  EXPECT_EQ(smd_model_GetCurrentScene(), fileItemMemoryTbl_CurrentScene);
  EXPECT_EQ(smd_model_GetPresetVoiceData(), fileItemMemoryTbl_PresetVoice);
  EXPECT_EQ(smd_model_GetGameEffectData(), fileItemMemoryTbl_GameEffectData);
  EXPECT_EQ(smd_model_GetMonitorEqData(), fileItemMemoryTbl_MonitorEqData);
  EXPECT_EQ(smd_model_GetMicEqData(), fileItemMemoryTbl_MicEqData);
}

}  // namespace

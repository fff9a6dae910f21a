// Block data, backup save/restore/check and the real-time block dirty flags.

#include <ModelLib/SmdBlocks.h>
#include <gtest/gtest.h>

#include <map>

#include "EngineFixture.h"

namespace {

// The two effect masks cover several block bits at once: kMicFx spans bits 12 to 19 and kGameFx
// bits 20 to 23.
constexpr uint32_t kMic = 0x100, kMicFx = 0xFF000, kGameFx = 0xF00000, kMonitor = 0x200,
                   kStreaming = 0x400;

// Googletest builds a new fixture for each test, so every test has its own engine and image, with
// the change reports cleared before it starts.
class Blocks : public testing::Test {
 protected:
  void SetUp() override { engine.clearFlags(); }
  TestEngine engine{smd_DataSet_QK10};
};

TEST_F(Blocks, GetBlockDataChecksIdSizeAndSlot) {
  // A slot's data starts at offset + slot * stride: slot 1 of block 0x2000 starts at 244 + 186 =
  // 430. Blocks with one slot have stride 0.
  struct Case {
    uint32_t id, size, offset, stride;
    uint16_t slots;
  };
  const Case cases[] = {
      {0x1, 9, 23, 0, 1},
      {0x2, 4, 0, 0, 1},
      {0x4, 5, 4, 0, 1},
      {0x8, 4, 9, 0, 1},
      {0x10, 7, 13, 0, 1},
      {0x20, 3, 20, 0, 1},
      {0xFF, 32, 0, 0, 1},
      {0x100, 208, 32, 0, 1},
      {0x200, 186, 1646, 0, 1},
      {0x400, 14, 1832, 0, 1},
      {0x1000, 3, 240, 0, 1},
      {0x2000, 186, 244, 186, 2},
      {0x20000, 4, 616, 0, 1},
      {0x40000, 16, 620, 0, 1},
      {0xFF000, 396, 240, 0, 1},
      {0x100000, 128, 636, 336, 3},
      {0x200000, 41, 764, 336, 3},
      {0x400000, 166, 806, 336, 3},
      {0xF00000, 336, 636, 336, 3},
      {0xFFFFFF, 3660, 0, 0, 1},
  };
  // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so a block copied from
  // a slightly wrong offset fails the comparison.
  for (size_t i = 0; i < SMD_MIXER_SIZE; ++i) engine.image[i] = uint8_t(i * 7 + 1);
  for (const Case& c : cases) {
    // The extra byte gives the oversized request room and later shows whether a good copy wrote
    // past the block's end.
    std::vector<uint8_t> buffer(c.size + 1, 0xEE);
    // The size must match exactly; one byte less or more is refused and the buffer stays as it
    // was.
    EXPECT_EQ(engine.api.GetBlockData(c.id, c.size - 1, buffer.data(), 0), SMD_ERR_SIZE) << c.id;
    EXPECT_EQ(engine.api.GetBlockData(c.id, c.size + 1, buffer.data(), 0), SMD_ERR_SIZE) << c.id;
    EXPECT_EQ(buffer, std::vector<uint8_t>(c.size + 1, 0xEE));
    for (uint16_t slot = 0; slot < c.slots; ++slot) {
      ASSERT_EQ(engine.api.GetBlockData(c.id, c.size, buffer.data(), slot), 0) << c.id;
      const uint8_t* at = engine.image.data() + c.offset + slot * c.stride;
      EXPECT_TRUE(std::equal(at, at + c.size, buffer.begin())) << std::hex << c.id << " " << slot;
      EXPECT_EQ(buffer[c.size], 0xEE);
    }
    // A slot beyond the block's slots is refused rather than read past the image.
    EXPECT_EQ(engine.api.GetBlockData(c.id, c.size, buffer.data(), c.slots), SMD_ERR) << c.id;
    // The highest slot number is refused too, even for blocks that have one slot.
    EXPECT_EQ(engine.api.GetBlockData(c.id, c.size, buffer.data(), 0xFFFF), SMD_ERR) << c.id;
  }
  uint8_t buffer[4];
  // An id is looked up as a whole, not as a set of bits: 3 fails although 1 and 2 are blocks,
  // while 0xFF passes above because it is listed itself.
  for (uint32_t id : {0u, 3u, 5u, 6u, 7u, 9u, 15u, 17u, 31u, 0x300u, 0x800u, 0xF0000u}) {
    EXPECT_EQ(engine.api.GetBlockData(id, 4, buffer, 0), SMD_ERR_ARGUMENT) << id;
  }
}

TEST_F(Blocks, EditingAMarkedItemRaisesItsBlockFlagOnce) {
  ASSERT_EQ(engine.set(SMD_UID_MicGateLevel, 10), 1);
  EXPECT_EQ(engine.value(SMD_UID_DirtyFlagMic), 1);
  // 0x100 is the microphone block that was edited and 0x2 reports the panel block that holds its
  // flag, which has just gone from 0 to 1.
  EXPECT_EQ(engine.takeDetail(4), 0x100u | 0x2u);
  EXPECT_EQ(engine.takeDetail(6), 0x100u | 0x2u);
  EXPECT_EQ(engine.takeDirty(SMD_UID_DirtyFlagMic), 0x170u);
  ASSERT_EQ(engine.set(SMD_UID_MicGateLevel, 20), 1);
  // The flag was already 1, so the second edit reports the edited block only and the flag item is
  // not marked again.
  EXPECT_EQ(engine.takeDetail(4), 0x100u);
  EXPECT_EQ(engine.takeDirty(SMD_UID_DirtyFlagMic), 0u);
}

TEST_F(Blocks, OnlyMarkedItemsRaiseTheFlag) {
  // An ordinary voice value can change without touching the flag; the preset name below does raise
  // it.
  ASSERT_EQ(engine.set(SMD_UID_VoiceTransHarmLevel, 3, 1), 1);
  EXPECT_EQ(engine.value(SMD_UID_DirtyFlagMicFx), 0);
  int32_t letter = 'Z';
  ASSERT_EQ(engine.api.SetItemData(1, 6, 5, &letter, engine.item(SMD_UID_PresetVoiceName), 1), 1);
  EXPECT_EQ(engine.value(SMD_UID_DirtyFlagMicFx), 1);
  const std::pair<uint16_t, uint16_t> marked[] = {
      {SMD_UID_CurrentGameEffectButton, SMD_UID_DirtyFlagGameFx},
      {SMD_UID_MicMonitorLevel, SMD_UID_DirtyFlagMonitor},
      {SMD_UID_StreamingGameMute, SMD_UID_DirtyFlagStreaming}};
  for (auto [uid, flag] : marked) {
    engine.set(uid, 1);
    EXPECT_EQ(engine.value(flag), 1) << uid;
  }
}

TEST_F(Blocks, SaveThenCheckKeepsTheFlagClearUntilAByteDiffers) {
  engine.set(SMD_UID_MicGateLevel, 10);
  ASSERT_EQ(engine.value(SMD_UID_DirtyFlagMic), 1);
  // Drops the pending change reports but not the flag's value, so the save below still has a flag
  // to lower and to report.
  engine.clearFlags();
  EXPECT_EQ(engine.api.SyncBackupBlockData(kMic, 1), 0);
  EXPECT_EQ(engine.value(SMD_UID_DirtyFlagMic), 0);
  EXPECT_EQ(engine.value(SMD_UID_MicGateLevel_ForBackup), 10);
  // Lowering the flag is itself a change, so a save marks the flag item and reports 0x2, without
  // the 0x100 of the block.
  EXPECT_EQ(engine.takeDirty(SMD_UID_DirtyFlagMic), 0x170u);
  EXPECT_EQ(engine.takeDetail(4), 0x2u);
  EXPECT_EQ(engine.api.CheckUpdateBlockData(0xFFFFFFFF), 0);
  EXPECT_EQ(engine.value(SMD_UID_DirtyFlagMic), 0);
  // Written straight into the image, past the item functions, so that only the comparison with the
  // backup can notice it. Byte 35 lies in the microphone block, which covers 32 to 239.
  engine.image[35] ^= 1;  // one gate byte
  EXPECT_EQ(engine.api.CheckUpdateBlockData(kMic), 0);
  EXPECT_EQ(engine.value(SMD_UID_DirtyFlagMic), 1);
  EXPECT_EQ(engine.takeDetail(4), 0x2u);
}

TEST_F(Blocks, CheckLooksOnlyAtTheBlocksInTheMask) {
  // Every block is saved first, so a flag seen later comes from the bytes altered below.
  for (uint32_t mask : {kMic, kMicFx, kGameFx, kMonitor, kStreaming}) {
    engine.api.SyncBackupBlockData(mask, 1);
  }
  // Byte 1845 is the last of the streaming block, 1832 + 14 - 1, and so also tests the end of the
  // compared range.
  engine.image[1846 - 1] ^= 1;  // StreamingMicLink
  engine.api.CheckUpdateBlockData(kMic | kMonitor);
  EXPECT_EQ(engine.value(SMD_UID_DirtyFlagStreaming), 0);
  engine.api.CheckUpdateBlockData(kStreaming);
  EXPECT_EQ(engine.value(SMD_UID_DirtyFlagStreaming), 1);
  // The check of the game-effect block compares the slots only.
  engine.image[1644 + 1814] = 2;
  engine.api.CheckUpdateBlockData(kGameFx);
  EXPECT_EQ(engine.value(SMD_UID_DirtyFlagGameFx), 0);
}

TEST_F(Blocks, SaveAndRestoreRoundTripEveryBlock) {
  struct Edit {
    uint32_t mask;
    uint16_t uid, channel;
    int32_t saved, changed;
  };
  const Edit edits[] = {
      {kMic, SMD_UID_MicLimiterOutgain, 0, 12, 99},
      {kMicFx, SMD_UID_VoiceTcLoQual, 1, 5, 40},
      {kMicFx, SMD_UID_EchoLpf, 0, 40, 50},
      {kGameFx, SMD_UID_GameEqV210Q, 2, 3, 30},
      {kGameFx, SMD_UID_CurrentGameEffectButton, 0, 1, 2},
      {kMonitor, SMD_UID_MonitorEqV24Q, 0, 1, 2},
      {kStreaming, SMD_UID_StreamingHdmiOutOnf, 0, 0, 1},
  };
  for (const Edit& e : edits) engine.set(e.uid, e.saved, e.channel);
  // Taken after the first edits and before the save, so that the panel bytes can be compared after
  // the restore.
  const std::array<uint8_t, SMD_MIXER_SIZE> before = engine.image;
  EXPECT_EQ(engine.api.SyncBackupBlockData(kMic | kMicFx | kGameFx | kMonitor | kStreaming, 1), 0);
  // The working data fills bytes 32 to 1845 and its backup starts at 1846. The range has no gaps,
  // so it also covers the two bytes between the game slots and the monitor block.
  EXPECT_TRUE(std::equal(engine.image.begin() + 32, engine.image.begin() + 1846,
                         engine.image.begin() + 1846));
  for (const Edit& e : edits) engine.set(e.uid, e.changed, e.channel);
  EXPECT_EQ(engine.api.SyncBackupBlockData(kMic | kMicFx | kGameFx | kMonitor | kStreaming, 0), 0);
  for (const Edit& e : edits) {
    EXPECT_EQ(engine.value(e.uid, e.channel), e.saved) << e.uid;
  }
  // Panel bytes other than the block flags are not part of any backup.
  for (uint32_t b = 0; b < 32; ++b) {
    // These are the last bytes of the five panel blocks 0x2 to 0x20, where the flags sit; save and
    // restore may change them.
    if (b == 3 || b == 8 || b == 12 || b == 19 || b == 22) continue;
    EXPECT_EQ(engine.image[b], before[b]) << b;
  }
  for (uint16_t flag : {SMD_UID_DirtyFlagMic, SMD_UID_DirtyFlagMicFx, SMD_UID_DirtyFlagGameFx,
                        SMD_UID_DirtyFlagMonitor, SMD_UID_DirtyFlagStreaming}) {
    // After a restore the working data equals the backup, so the flags raised by the second edits
    // must be down again.
    EXPECT_EQ(engine.value(flag), 0) << flag;
  }
}

TEST_F(Blocks, RestoreRaisesTheMaskAndMarksTheSlots) {
  engine.clearFlags();
  EXPECT_EQ(engine.api.SyncBackupBlockData(kMicFx | kGameFx, 0), 0);
  // A restore reports every bit of the requested mask, plus 0x4 and 0x8 for the panel blocks that
  // hold the two flags.
  EXPECT_EQ(engine.takeDetail(4), kMicFx | kGameFx | 0x4u | 0x8u);
  uint8_t bitmap[4] = {};
  engine.api.GetChChgAsgn(4, bitmap, nullptr, 1);
  // One bit per slot: 0x3 marks both voice slots, and 0x7 below marks all three game slots.
  EXPECT_EQ(bitmap[0], 0x3);
  engine.api.GetChChgAsgn(5, bitmap, nullptr, 2);
  EXPECT_EQ(bitmap[0], 0x7);
  engine.clearFlags();
  EXPECT_EQ(engine.api.SyncBackupBlockData(kMicFx | kGameFx, 1), 0);
  // A save leaves the working data alone, so only the flags' panel blocks are reported and no slot
  // is marked.
  EXPECT_EQ(engine.takeDetail(4), 0x4u | 0x8u);
  engine.api.GetChChgAsgn(4, bitmap, nullptr, 1);
  EXPECT_EQ(bitmap[0], 0);
}

TEST_F(Blocks, RestoreAppliesTheButtonRules) {
  struct Case {
    int32_t func1, func2, presetVoice2, se;
    int32_t presetVoice2After, seAfter;
  };
  const Case cases[] = {
      {1, 1, 1, 1, 0, 1},  // func 2 on the voice: its voice switch goes off
      {1, 0, 1, 1, 1, 0},  // func 2 on nothing the SE switch can follow
      {0, 2, 0, 1, 0, 0},  // func 1 off: SE off
      {1, 2, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    engine.set(SMD_UID_MicEffectButtonFunc1, c.func1);
    engine.set(SMD_UID_MicEffectButtonFunc2, c.func2);
    engine.api.SyncBackupBlockData(kMicFx, 1);
    // The two switches are panel bytes and not part of the backup. Writing them into the image
    // after the save sets the starting state without running any rule.
    engine.image[5] = uint8_t(c.presetVoice2);
    engine.image[6] = uint8_t(c.se);
    engine.clearFlags();
    engine.api.SyncBackupBlockData(kMicFx, 0);
    EXPECT_EQ(engine.value(SMD_UID_PresetVoiceOnf2), c.presetVoice2After);
    EXPECT_EQ(engine.value(SMD_UID_SeOnf), c.seAfter);
    // Each case changes at most one of the switches. The one that changed must carry 0x570; if
    // neither did, the voice switch must be unmarked.
    const bool changed = c.presetVoice2After != c.presetVoice2 || c.seAfter != c.se;
    EXPECT_EQ(
        engine.takeDirty(changed && c.seAfter != c.se ? SMD_UID_SeOnf : SMD_UID_PresetVoiceOnf2),
        changed ? 0x570u : 0u);
  }
}

TEST_F(Blocks, RestoreAppliesTheStreamingLinks) {
  engine.set(SMD_UID_StreamingVoiceLink, 1);
  engine.set(SMD_UID_MonitorVoiceLevel, 80);
  // With the link on, the streaming level has followed the monitor to 80, so the backup holds link
  // 1 and level 80.
  engine.api.SyncBackupBlockData(kStreaming, 1);
  engine.set(SMD_UID_StreamingVoiceLink, 0);
  // The link is off by now, so the streaming level stays at 80 while the monitor goes to 20.
  engine.set(SMD_UID_MonitorVoiceLevel, 20);
  engine.clearFlags();
  engine.api.SyncBackupBlockData(kStreaming, 0);
  EXPECT_EQ(engine.value(SMD_UID_StreamingVoiceLink), 1);
  // The restore brings back the link and then applies it: the streaming level takes the monitor's
  // present 20, not the saved 80, because the monitor block was not restored.
  EXPECT_EQ(engine.value(SMD_UID_StreamingVoiceLevel), 20);
  EXPECT_EQ(engine.takeDirty(SMD_UID_StreamingVoiceLevel), 0x170u);
  EXPECT_EQ(engine.takeDetail(4), 0x400u | 0x20u);
}

// An image of 1846 bytes ends where the backup would begin. Check, save and restore must still
// return 0 for a full mask, without reaching for a backup.
TEST(BlocksOnAShortImage, StayInsideTheImage) {
  // On the heap, so that a read past the end shows.
  std::vector<uint8_t> image(1846);
  CsmdApi api(smd_DataSet_QK10, image.data(), uint32_t(image.size()), 0);
  EXPECT_EQ(api.CheckUpdateBlockData(0xFFFFFFFF), 0);
  EXPECT_EQ(api.SyncBackupBlockData(0xFFFFFFFF, 1), 0);
  EXPECT_EQ(api.SyncBackupBlockData(0xFFFFFFFF, 0), 0);
  std::vector<uint8_t> block(1846);
  // The size of the whole-image block follows the image in use: 1846 here, against 3660 for the
  // full image.
  EXPECT_EQ(api.GetBlockData(SMD_BLOCK_WHOLE_IMAGE, 1846, block.data(), 0), 0);
  EXPECT_EQ(block, image);
}

}  // namespace

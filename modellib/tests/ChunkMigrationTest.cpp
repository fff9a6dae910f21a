// Recall of older chunk files and what every recall fixes afterwards.

#include <ModelLib/SmdRuleTables.h>

#include "ChunkFixture.h"

namespace {

// Old EQ band values: on, shape (-1: the band has none), gain, frequency index, quality.
struct OldBand {
  // freq is an index, not hertz: the tests expect 32 to become 100 Hz, 72 to become 1000 Hz and
  // 100 to become 5000 Hz.
  int32_t onf, shape, gain, freq, qual;
};
// A new band: on, shape (-1: none), gain, hertz, quality.
struct NewBand {
  int32_t onf, shape, gain, hz, qual;
};

// Old band items in file order: on, [shape], gain, frequency, quality.
void addOldBand(FileBodies& b, uint16_t onfUid, bool hasShape, const OldBand& v, bool typed,
                int channels = 1, int slotShape = -1) {
  // The uids of a band are consecutive, and a band without a shape has no gap for it: gain sits at
  // onf + 2 with a shape and at onf + 1 without.
  const uint16_t gainUid = uint16_t(onfUid + (hasShape ? 2 : 1));
  auto add = [&](uint16_t uid, int32_t value, uint8_t size) {
    // Only the format entry differs between the two styles; the value bytes that follow are the
    // same, so both must migrate alike.
    typed ? b.item(uid, 1, size) : b.oldItem(uid);
    for (int c = 0; c < channels; ++c) b.value(uint32_t(value), size);
  };
  add(onfUid, v.onf, 1);
  if (hasShape) add(uint16_t(onfUid + 1), slotShape >= 0 ? slotShape : v.shape, 1);
  add(gainUid, v.gain, 2);
  add(uint16_t(gainUid + 1), v.freq, 1);
  add(uint16_t(gainUid + 2), v.qual, 1);
}

void expectBand(TestEngine& e, uint16_t onf, uint16_t shape, uint16_t gain, uint16_t freq,
                uint16_t qual, int band, uint16_t slot, const NewBand& v, const char* what) {
  // Bands count from 1 and the uids of one kind of value are consecutive, so band 3 is read at
  // each base uid + 2.
  const uint16_t k = uint16_t(band - 1);
  EXPECT_EQ(e.value(uint16_t(onf + k), slot), v.onf) << what << " band " << band;
  // The game EQ passes 0 as its shape uid, so this check must be skipped there or it would read
  // unrelated items.
  if (v.shape >= 0) {
    EXPECT_EQ(e.value(uint16_t(shape + k), slot), v.shape) << what << " band " << band;
  }
  EXPECT_EQ(e.value(uint16_t(gain + k), slot), v.gain) << what << " band " << band;
  EXPECT_EQ(e.value(uint16_t(freq + k), slot), v.hz) << what << " band " << band;
  EXPECT_EQ(e.value(uint16_t(qual + k), slot), v.qual) << what << " band " << band;
}

// Within each EQ the gains and qualities all differ, so a band that lands in the wrong place fails
// the comparison.
const OldBand kMicHi{0, 0, 200, 100, 30}, kMicMd{1, -1, 150, 72, 20}, kMicLo{1, 1, 170, 32, 10};
const OldBand kMonHi{1, 0, 210, 105, 3}, kMonMh{1, -1, 190, 80, 4}, kMonMl{0, -1, 185, 60, 5},
    kMonLo{1, 1, 181, 30, 6};
const OldBand kGameHi{1, 1, 190, 110, 5}, kGameMh{0, -1, 160, 90, 7}, kGameMl{1, -1, 170, 50, 9},
    kGameLo{0, 1, 175, 20, 11};
// Slot 1's old game bands are not shelves; slots 0 and 2 are.
int32_t gameShape(int slot) {
  return slot == 1 ? 0 : 1;
}

// An "All"-style file of a version before 10202 holding only the old EQs.
Bytes oldEqFile(int32_t version, bool typed = true) {
  FileBodies b;
  b.marker(1);
  addOldBand(b, SMD_UID_MicEqHiOnf, true, kMicHi, typed);
  addOldBand(b, SMD_UID_MicEqMdOnf, false, kMicMd, typed);
  addOldBand(b, SMD_UID_MicEqLoOnf, true, kMicLo, typed);
  b.marker(3);
  for (auto [uid, shape, band] : {std::tuple{SMD_UID_GameEqTotalHiOnf, true, kGameHi},
                                  std::tuple{SMD_UID_GameEqTotalMhOnf, false, kGameMh},
                                  std::tuple{SMD_UID_GameEqTotalMlOnf, false, kGameMl},
                                  std::tuple{SMD_UID_GameEqTotalLoOnf, true, kGameLo}}) {
    // Same uid layout as in addOldBand, written out here because the values depend on the slot.
    const uint16_t gain = uint16_t(uid + (shape ? 2 : 1));
    auto add = [&](uint16_t item, auto valueOf, uint8_t size) {
      typed ? b.item(item, 1, size) : b.oldItem(item);
      // The marker above announces three channels, so each entry needs three values, in slot
      // order.
      for (int s = 0; s < 3; ++s) b.value(uint32_t(valueOf(s)), size);
    };
    add(
        uint16_t(uid), [&](int) { return band.onf; }, 1);
    // The shape comes from gameShape and not from band.shape, so that one file covers both the
    // shelf and the other case.
    if (shape)
      add(
          uint16_t(uid + 1), [](int s) { return gameShape(s); }, 1);
    // Adding the slot tells the slots apart: the Lo band holds 175, 176 and 177.
    add(
        gain, [&](int s) { return band.gain + s; }, 2);
    add(
        uint16_t(gain + 1), [&](int) { return band.freq; }, 1);
    add(
        uint16_t(gain + 2), [&](int) { return band.qual; }, 1);
  }
  b.marker(1);
  addOldBand(b, SMD_UID_MonitorEqHiOnf, true, kMonHi, typed);
  addOldBand(b, SMD_UID_MonitorEqMhOnf, false, kMonMh, typed);
  addOldBand(b, SMD_UID_MonitorEqMlOnf, false, kMonMl, typed);
  addOldBand(b, SMD_UID_MonitorEqLoOnf, true, kMonLo, typed);
  return b.file("All", version);
}

// Three old bands fill four new ones: Lo goes to 1, Md to 2 and Hi to 4, and band 3 gets neutral
// values. Gain and quality carry over unchanged, and the frequency index becomes hertz.
void expectMicMigrated(TestEngine& e) {
  auto mic = [&](int band, const NewBand& v) {
    expectBand(e, SMD_UID_MicEqV21Onf, SMD_UID_MicEqV21Shape, SMD_UID_MicEqV21G, SMD_UID_MicEqV21F,
               SMD_UID_MicEqV21Q, band, 0, v, "mic");
  };
  mic(1, {1, 1, 170, 100, 10});   // old Lo with its shape
  mic(2, {1, 0, 150, 1000, 20});  // old Md, peaking
  mic(3, {1, 0, 180, 2500, 12});  // neutral
  mic(4, {0, 0, 200, 5000, 30});  // old Hi with its shape
}

// Four bands map one to one, lowest first. Ml and Mh had no shape and are expected with shape 0.
void expectMonitorMigrated(TestEngine& e) {
  auto mon = [&](int band, const NewBand& v) {
    expectBand(e, SMD_UID_MonitorEqV21Onf, SMD_UID_MonitorEqV21Shape, SMD_UID_MonitorEqV21G,
               SMD_UID_MonitorEqV21F, SMD_UID_MonitorEqV21Q, band, 0, v, "monitor");
  };
  mon(1, {1, 1, 181, 90, 6});    // Lo with its shape
  mon(2, {0, 0, 185, 500, 5});   // Ml
  mon(3, {1, 0, 190, 1600, 4});  // Mh
  mon(4, {1, 0, 210, 6700, 3});  // Hi with its shape
}

void expectGameMigrated(TestEngine& e, uint16_t slot) {
  auto game = [&](int band, const NewBand& v) {
    expectBand(e, SMD_UID_GameEqV21Onf, 0, SMD_UID_GameEqV21G, SMD_UID_GameEqV21F,
               SMD_UID_GameEqV21Q, band, slot, v, "game");
  };
  const NewBand lo{0, -1, 175 + slot, 50, 11};
  const NewBand hi{1, -1, 190 + slot, 9000, 5};
  // A neutral band is switched on with gain 180 and quality 42; only its frequency depends on its
  // position.
  auto neutral = [](int32_t hz) { return NewBand{1, -1, 180, hz, 42}; };
  // The ten-band EQ is checked without shapes, so the old shape shows only in the position. A
  // shelf goes to the outermost band, 1 or 10, anything else one band further in. In slot 1 Lo
  // therefore lands in band 2 at 50 Hz, and band 1 is neutral at 31 Hz.
  const bool shelves = gameShape(slot) == 1;
  game(1, shelves ? lo : neutral(31));
  game(2, shelves ? neutral(63) : lo);
  game(3, neutral(125));
  game(4, {1, -1, 170 + slot, 280, 9});  // Ml
  game(5, neutral(500));
  game(6, neutral(1000));
  game(7, {0, -1, 160 + slot, 2800, 7});  // Mh
  game(8, neutral(4000));
  game(9, shelves ? neutral(8000) : hi);
  game(10, shelves ? hi : neutral(16000));
}

class ChunkMigration : public testing::Test {
 protected:
  // Marks present after construction are dropped, so the flags a test takes come from its own
  // recall.
  void SetUp() override { engine.clearFlags(); }
  TestEngine engine{smd_DataSet_QK10};
};

TEST_F(ChunkMigration, Version10201FileMigratesEveryWorkingEq) {
  // 21 is 1 + 4 + 16, one bit for each of the three working EQs; the one-slot test below passes
  // the 4 alone for the game EQ.
  EXPECT_EQ(recall(engine, oldEqFile(10201), "All", SMD_ALL_CHANNELS, 21), SMD_RECALL_CHANGED);
  expectMicMigrated(engine);
  expectMonitorMigrated(engine);
  for (uint16_t slot = 0; slot < 3; ++slot) expectGameMigrated(engine, slot);
  // The switches stay; the new bands are marked for tasks 4, 5, 6 and 8.
  EXPECT_EQ(engine.value(SMD_UID_MicEqOnf), 0);
  // 0x170 has bits 4, 5, 6 and 8 set, one for each task number.
  EXPECT_EQ(engine.takeDirty(SMD_UID_MicEqV23F), 0x170u);
  EXPECT_EQ(engine.takeDirty(SMD_UID_MonitorEqV21Q), 0x170u);
  EXPECT_EQ(engine.takeDirty(SMD_UID_GameEqV25G, 2), 0x170u);
  // The mask limits the check to three bits, so other detail flags raised by the same recall do
  // not matter.
  EXPECT_EQ(engine.takeDetail(4) & 0x400300, 0x400300u);
  uint8_t bitmap[SMD_BITMAP_BYTES_MAX] = {};
  ASSERT_EQ(engine.api.GetChChgAsgn(4, bitmap, nullptr, SMD_STR_GAME), 0);
  // One bit per slot: 0x7 stands for slots 0, 1 and 2.
  EXPECT_EQ(bitmap[0], 0x7);
}

TEST_F(ChunkMigration, Version10099FileWithUidsOnlyMigrates) {
  EXPECT_EQ(recall(engine, oldEqFile(10099, false), "All", SMD_ALL_CHANNELS, 21),
            SMD_RECALL_CHANGED);
  expectMicMigrated(engine);
  expectMonitorMigrated(engine);
  // Slot 1 is the one whose old Lo and Hi bands are not shelves.
  expectGameMigrated(engine, 1);
}

// A one-slot game-effect recall migrates the old total EQ of that slot only; here the
// old bands hold their defaults (Lo a shelf at index 32, 100 Hz).
TEST_F(ChunkMigration, OneSlotMigratesThatSlotOnly) {
  TestEngine fresh{smd_DataSet_QK10};
  FileBodies none;
  // The file lists no items, so the recall brings no values. Its version below 10202 is enough to
  // convert what the engine already holds.
  EXPECT_EQ(recall(engine, none.file("GameEffect", 10201), "GameEffect", 1, 0x4),
            SMD_RECALL_CHANGED);
  // Lo is a shelf here, so it takes band 1 with 100 Hz in place of the neutral 31, and band 2
  // stays neutral at 63.
  EXPECT_EQ(engine.value(SMD_UID_GameEqV21F, 1), 100);
  EXPECT_EQ(engine.value(SMD_UID_GameEqV22F, 1), 63);
  for (uint16_t slot : {0, 2}) {
    for (uint16_t uid = SMD_UID_GameEqV21Onf; uid <= SMD_UID_GameEqV210Q; ++uid) {
      EXPECT_EQ(engine.value(uid, slot), fresh.value(uid, slot)) << engine.item(uid)->name;
    }
  }
  EXPECT_EQ(engine.takeDirty(SMD_UID_GameEqV21F, 0), 0u);
  EXPECT_EQ(engine.takeDirty(SMD_UID_GameEqV21F, 1), 0x170u);
}

TEST_F(ChunkMigration, CurrentVersionIsNotMigrated) {
  TestEngine fresh{smd_DataSet_QK10};
  // Same bodies and migration bits as in the 10201 test; only the version differs, and the answer
  // is 0 instead of SMD_RECALL_CHANGED.
  EXPECT_EQ(recall(engine, oldEqFile(10202), "All", SMD_ALL_CHANNELS, 21), 0);
  for (uint16_t uid = SMD_UID_MicEqV21Onf; uid <= SMD_UID_MicEqV24Q; ++uid) {
    EXPECT_EQ(engine.value(uid), fresh.value(uid)) << engine.item(uid)->name;
  }
  EXPECT_EQ(engine.value(SMD_UID_MicEqLoGain), 170);  // the old items are still recalled
}

TEST_F(ChunkMigration, BackupMigrationsConvertTheBackupEqsWithoutMarks) {
  FileBodies b;
  b.marker(1);
  // addOldBand derives its uids by adding to the working uid, so the band is built with working
  // uids first and each entry is then mapped on its own.
  auto backupBand = [&](uint16_t onfUid, bool shape, const OldBand& v) {
    FileBodies w;
    addOldBand(w, onfUid, shape, v, true);
    // The same entries with the backup uids.
    for (size_t at = 0; at < w.format.size(); at += 4) {
      // A typed entry is four bytes, the uid with its high byte first and then two type bytes. The
      // step of 4 holds because w has no markers and no array counts.
      const uint16_t uid = uint16_t(w.format[at] << 8 | w.format[at + 1]);
      appendBe(b.format, smd_BackupUid(uid), 2);
      b.format.push_back(w.format[at + 2]);
      b.format.push_back(w.format[at + 3]);
    }
    // Values are matched to entries by order alone, so they must be appended in the order of the
    // entries.
    b.data.insert(b.data.end(), w.data.begin(), w.data.end());
  };
  backupBand(SMD_UID_MicEqHiOnf, true, kMicHi);
  backupBand(SMD_UID_MicEqMdOnf, false, kMicMd);
  backupBand(SMD_UID_MicEqLoOnf, true, kMicLo);
  TestEngine fresh{smd_DataSet_QK10};
  // 42 is 2 + 8 + 32, the bits next to those of 21. The answer is 0 although the backup EQs
  // change, since no working value does.
  EXPECT_EQ(recall(engine, b.file("All", 10201), "All", SMD_ALL_CHANNELS, 42), 0);
  EXPECT_EQ(engine.value(SMD_UID_MicEqV21F_ForBackup), 100);
  EXPECT_EQ(engine.value(SMD_UID_MicEqV24G_ForBackup), 200);
  EXPECT_EQ(engine.value(SMD_UID_MicEqV23F_ForBackup), 2500);
  EXPECT_EQ(engine.value(SMD_UID_MicEqV21F), fresh.value(SMD_UID_MicEqV21F));
  EXPECT_EQ(engine.takeDetail(4), 0u);
}

// A factory game effect saved with the old voice binaural reverb type 1 gets type 2.
TEST_F(ChunkMigration, FactoryEffectWithOldReverbTypeGetsTypeTwo) {
  // The hex escape ends at M only because M is no hex digit; a name starting with A to F would be
  // swallowed by it.
  const std::string name = "\x01Music box";
  for (size_t i = 0; i < name.size(); ++i) {
    // poke writes the image directly, so no rule runs and nothing is marked. The working copy uses
    // slot 1 and the backup slot 2, which shows that each is matched by its own name.
    poke(engine, SMD_UID_GameEffectName, 1, uint16_t(i), uint8_t(name[i]));
    poke(engine, SMD_UID_GameEffectName_ForBackup, 2, uint16_t(i), uint8_t(name[i]));
  }
  poke(engine, SMD_UID_BinauralVRevType, 1, 0, 1);
  poke(engine, SMD_UID_BinauralVRevType_ForBackup, 2, 0, 1);
  poke(engine, SMD_UID_BinauralVRevType, 0, 0, 1);  // slot 0's name is "Engage-M": fixed too
  poke(engine, SMD_UID_GameEffectName, 0, 1, 'X');  // ... unless the name no longer matches
  poke(engine, SMD_UID_BinauralVRevLevel, 1, 0, 0);
  FileBodies none;
  // The file is empty, of the current version and for another list, so whatever changes comes from
  // the fixes that follow a recall.
  EXPECT_EQ(recall(engine, none.file("MicEq", 10202), "MicEq", SMD_ALL_CHANNELS),
            SMD_RECALL_CHANGED);
  const T_SMD_RULE_TABLE& table = smd_VoiceBinrRevTypeTable;
  for (uint16_t i = 0; i < table.itemCount; ++i) {
    const uint16_t uid = uint16_t(table.firstUid + i);
    // Row 2 holds the values that belong to type 2. The working and the backup slot must both
    // receive the whole row.
    EXPECT_EQ(engine.value(uid, 1), table.values[2][i]) << engine.item(uid)->name;
    EXPECT_EQ(engine.value(smd_BackupUid(uid), 2), table.values[2][i]);
    EXPECT_EQ(engine.takeDirty(uid, 1), 0x170u);
  }
  EXPECT_EQ(engine.value(SMD_UID_BinauralVRevType, 1), 2);
  EXPECT_EQ(engine.takeDirty(SMD_UID_BinauralVRevType, 1), 0x170u);
  EXPECT_EQ(engine.value(SMD_UID_BinauralVRevType_ForBackup, 2), 2);
  // Slot 0 also had type 1, but its altered name keeps it from being converted.
  EXPECT_EQ(engine.value(SMD_UID_BinauralVRevType, 0), 1);
  EXPECT_EQ(engine.takeDetail(4), 0x200000u);
  uint8_t bitmap[SMD_BITMAP_BYTES_MAX] = {};
  ASSERT_EQ(engine.api.GetChChgAsgn(4, bitmap, nullptr, SMD_STR_GAME), 0);
  // Only bit 1 is set, for working slot 1; the change to backup slot 2 is not announced.
  EXPECT_EQ(bitmap[0], 0x2);
}

TEST_F(ChunkMigration, LinkedStreamingLevelFollowsItsMonitorLevel) {
  // The levels are poked so that they disagree while linked, 90 against 10, and the recall is what
  // brings them together.
  poke(engine, SMD_UID_StreamingVoiceLink, 0, 0, 1);
  poke(engine, SMD_UID_MonitorVoiceLevel, 0, 0, 90);
  poke(engine, SMD_UID_StreamingVoiceLevel, 0, 0, 10);
  FileBodies none;
  EXPECT_EQ(recall(engine, none.file("MicEq", 10202), "MicEq", SMD_ALL_CHANNELS),
            SMD_RECALL_CHANGED);
  EXPECT_EQ(engine.value(SMD_UID_StreamingVoiceLevel), 90);
  EXPECT_EQ(engine.takeDirty(SMD_UID_StreamingVoiceLevel), 0x170u);
  EXPECT_EQ(engine.takeDetail(4), 0x400u);
  // The levels now agree, so a second recall finds nothing to fix and answers 0.
  EXPECT_EQ(recall(engine, none.file("MicEq", 10202), "MicEq", SMD_ALL_CHANNELS), 0);
}

}  // namespace

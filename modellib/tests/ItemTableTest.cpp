// Invariants of the generated item tables of both models.

#include <ModelLib/SmdBlocks.h>
#include <ModelLib/SmdParameterKeys.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "EngineFixture.h"

namespace {

// Checks the static item, block, relation and dirty tables of each data set without running an
// engine. The parameterised tests walk the uids of one model and compare each descriptor with
// ranges and numbers written out here; the plain tests then compare the two models with each other
// and check the parameter keys. Two uid ranges recur: working items below 375 and their backups
// from 512 on, with a hole between them. Several tests dereference working items without a check
// and so rely on the rule that the uid test establishes.
class ItemTable : public testing::TestWithParam<const T_SMD_DATASET*> {
 protected:
  // No bounds check: uid must be below SMD_ITEM_UID_MAX. The result is null for a uid in the hole.
  const T_SMD_ITEM* item(uint16_t uid) const { return GetParam()->itemTbl[uid]; }
  // A linear search that steps over the hole and returns null when nothing matches, which is how a
  // test learns that an item has no backup.
  const T_SMD_ITEM* byName(const std::string& name) const {
    for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
      if (item(uid) != nullptr && name == item(uid)->name) return item(uid);
    }
    return nullptr;
  }
  // Written out here instead of read from the data set, so that a wrong structure row cannot
  // confirm itself.
  uint16_t channels(const T_SMD_ITEM& i) const { return i.strId == 1 ? 2 : i.strId == 2 ? 3 : 1; }
  // Distance between the copies of one item. In structure 2, channel 2 lies 672 bytes behind the
  // item's location; unstructured items have one channel, so 0 does no harm.
  uint32_t stride(const T_SMD_ITEM& i) const { return i.strId == 1 ? 186 : i.strId == 2 ? 336 : 0; }
};

bool inRanges(uint16_t uid, std::initializer_list<std::pair<uint16_t, uint16_t>> ranges) {
  for (auto [lo, hi] : ranges) {
    // Both ends belong to the range: {2, 18} includes 2 and 18, and {91, 91} is a single uid.
    if (uid >= lo && uid <= hi) return true;
  }
  return false;
}

TEST_P(ItemTable, UidsFillWorkingAndBackupRangesOnly) {
  for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
    const bool present = uid < 375 || uid >= 512;
    // Stops at the first disagreement, so the dereference below is reached only for an item that
    // exists.
    ASSERT_EQ(item(uid) != nullptr, present) << uid;
    if (present) {
      EXPECT_EQ(item(uid)->uid, uid);
    }
  }
}

TEST_P(ItemTable, ItemsCoverTheImageWithoutOverlapExceptTheSharedHdmiByte) {
  // The uid that last claimed each byte, or -1 while no item has.
  std::vector<int> owner(SMD_MIXER_SIZE, -1);
  for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
    const T_SMD_ITEM* i = item(uid);
    if (i == nullptr) continue;
    EXPECT_EQ(i->kind, SMD_KIND_UNSIGNED);
    EXPECT_EQ(i->aliasUid, SMD_NO_ALIAS);
    EXPECT_TRUE(i->size == 1 || i->size == 2) << i->name;
    for (uint16_t c = 0; c < channels(*i); ++c) {
      // Start of this channel's copy. The loop below then claims size times element count bytes,
      // which for the names covers the whole array.
      const uint32_t start = i->location + c * stride(*i);
      for (uint32_t b = start; b < start + i->size * smd_ElementCount(*i); ++b) {
        // Guards the vector index: an item reaching beyond the image ends the test before owner is
        // read or written out of bounds.
        ASSERT_LT(b, SMD_MIXER_SIZE) << i->name;
        if (owner[b] >= 0) {
          // Byte 27 is the one place where two items may meet, because both HDMI mode items are
          // located there, as checked after the loop.
          EXPECT_EQ(b, 27u) << i->name << " overlaps uid " << owner[b];
        }
        owner[b] = uid;
      }
    }
  }
  EXPECT_EQ(item(SMD_UID_Hdmi4KMode)->location, 27u);
  EXPECT_EQ(item(SMD_UID_Hdmi14KMode)->location, 27u);
  // The backup area starts right behind the streaming block and ends with the image.
  EXPECT_EQ(owner[1845], SMD_UID_StreamingMicLink);
  EXPECT_EQ(owner[3659], SMD_UID_StreamingMicLink_ForBackup);
}

TEST_P(ItemTable, DefaultsLieWithinTheirRanges) {
  for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
    if (const T_SMD_ITEM* i = item(uid)) {
      EXPECT_LE(i->min, i->def) << i->name;
      EXPECT_LE(i->def, i->max) << i->name;
    }
  }
}

TEST_P(ItemTable, BackupsFollowTheirWorkingItems) {
  // Counts only items that have a backup, so backups must be numbered without gaps in the order of
  // their working items: MicGateOnf takes 512 and MicGateLevel 513.
  uint16_t next = 512;
  for (uint16_t uid = 0; uid < 375; ++uid) {
    const T_SMD_ITEM& w = *item(uid);
    const T_SMD_ITEM* b = byName(std::string(w.name) + "_ForBackup");
    // The first 32 bytes of the image are not backed up, so an item there must have no
    // counterpart.
    if (w.location < 32) {
      EXPECT_EQ(b, nullptr) << w.name;
      continue;
    }
    ASSERT_NE(b, nullptr) << w.name;
    EXPECT_EQ(b->uid, next++) << w.name;
    // 1814 is the size of the backed-up area, 1846 - 32. The item with uid 734, at 3460, therefore
    // copies the one at 1646.
    EXPECT_EQ(b->location, w.location + 1814);
    EXPECT_EQ(b->size, w.size);
    EXPECT_EQ(b->count, w.count);
    EXPECT_EQ(b->strId, w.strId);
    EXPECT_EQ(b->relation, w.relation);
    EXPECT_EQ(b->min, w.min);
    EXPECT_EQ(b->max, w.max);
    EXPECT_EQ(b->def, w.def);
    // With no detail bits a backup is never selected by the dirty walk, which picks items by
    // detailMask.
    EXPECT_EQ(b->taskMask, 0u);
    EXPECT_EQ(b->detailMask, 0u);
  }
  // Backups have to run right up to the end of the uid range, with none left over.
  EXPECT_EQ(next, SMD_ITEM_UID_MAX);
  EXPECT_STREQ(item(512)->name, "MicGateOnf_ForBackup");
  EXPECT_STREQ(item(513)->name, "MicGateLevel_ForBackup");
  EXPECT_STREQ(item(734)->name, "MicMonitorLevel_ForBackup");
  EXPECT_EQ(item(734)->location, 3460u);
  EXPECT_STREQ(item(850)->name, "StreamingGameLink_ForBackup");
  EXPECT_STREQ(item(852)->name, "StreamingMicLink_ForBackup");
  EXPECT_STREQ(item(853)->name, "CurrentGameEffectButton_ForBackup");
  EXPECT_EQ(byName("MicLevel_ForBackup"), nullptr);
}

TEST_P(ItemTable, StructuresNamesAndTaskMasks) {
  for (uint16_t uid = 0; uid < 375; ++uid) {
    const T_SMD_ITEM& i = *item(uid);
    // An item's structure follows from its uid alone, so a new uid inserted before or inside these
    // ranges moves them all.
    const uint16_t structure = inRanges(uid, {{46, 90}, {284, 287}})     ? 1
                               : inRanges(uid, {{115, 231}, {308, 347}}) ? 2
                                                                         : 0;
    EXPECT_EQ(i.strId, structure) << i.name;
    const bool wide = inRanges(uid, {{0, 1},
                                     {44, 45},
                                     {91, 91},
                                     {96, 96},
                                     {112, 114},
                                     {232, 234},
                                     {258, 263},
                                     {279, 279},
                                     {282, 283}});
    // The two masks differ in one bit, 0x400, which only the uids listed above carry.
    EXPECT_EQ(i.taskMask, wide ? 0x570u : 0x170u) << i.name;
    const bool name = uid == 18 || uid == 46 || uid == 115 || uid == 239;
    EXPECT_EQ(i.count, name ? 0x8080 : 1) << i.name;
    if (name) {
      EXPECT_EQ(i.max, 255);
    }
  }
}

TEST_P(ItemTable, DetailBitsAgreeWithTheBlocksHoldingTheItems) {
  for (uint32_t b = 0; b < smd_BlockTblCount; ++b) {
    const T_SMD_BLOCK& block = smd_BlockTbl[b];
    // The whole-image block is not held to the rule, which is about the smaller blocks an item
    // lies in.
    if (block.id == SMD_BLOCK_WHOLE_IMAGE) continue;
    const T_SMD_AREA area = smd_ItemSpan(*GetParam(), block.firstUid, block.lastUid);
    for (uint16_t uid = 0; uid < 375; ++uid) {
      const T_SMD_ITEM& i = *item(uid);
      if (i.location >= area.offset && i.location < area.offset + area.bytes) {
        // One shared bit is enough, so an item marked 0x100000 also satisfies the larger block
        // 0xF00000. The check goes one way: bits of blocks that do not hold the item are not
        // reported.
        EXPECT_NE(i.detailMask & block.id, 0u) << i.name << " in block " << std::hex << block.id;
      }
    }
  }
  EXPECT_EQ(item(SMD_UID_CurrentGameEffectButton)->detailMask, 0x100000u);
}

TEST_P(ItemTable, BlockSizes) {
  // Spans cover one channel of a structured block: 0xF00000 measures 336 bytes here, though its
  // backup area below takes 1008, three times that. The six blocks from 0x1 to 0x20 add up to the
  // 32 of 0xFF: 9 + 4 + 5 + 4 + 7 + 3.
  const std::map<uint32_t, uint32_t> sizes = {
      {0x1, 9},        {0x2, 4},       {0x4, 5},        {0x8, 4},        {0x10, 7},
      {0x20, 3},       {0xFF, 32},     {0x100, 208},    {0x200, 186},    {0x400, 14},
      {0x1000, 3},     {0x2000, 186},  {0x20000, 4},    {0x40000, 16},   {0xFF000, 396},
      {0x100000, 128}, {0x200000, 41}, {0x400000, 166}, {0xF00000, 336},
  };
  for (auto [id, bytes] : sizes) {
    const T_SMD_BLOCK* block = nullptr;
    for (uint32_t b = 0; b < smd_BlockTblCount; ++b) {
      if (smd_BlockTbl[b].id == id) block = &smd_BlockTbl[b];
    }
    // Needed before the span is computed, since an id missing from the table leaves block null.
    ASSERT_NE(block, nullptr) << std::hex << id;
    EXPECT_EQ(smd_ItemSpan(*GetParam(), block->firstUid, block->lastUid).bytes, bytes)
        << std::hex << id;
  }
  // Offset and length in the working area. The first three areas adjoin, 32 + 208 = 240 and 240 +
  // 396 = 636; the third ends at 1644, two bytes before the next. The last ends at 1846, where the
  // backups begin.
  const std::map<uint32_t, T_SMD_AREA> backed = {{0x100, {32, 208}},
                                                 {0xFF000, {240, 396}},
                                                 {0xF00000, {636, 1008}},
                                                 {0x200, {1646, 186}},
                                                 {0x400, {1832, 14}}};
  ASSERT_EQ(smd_BackupBlockTblCount, backed.size());
  for (uint32_t b = 0; b < smd_BackupBlockTblCount; ++b) {
    const T_SMD_AREA area = smd_BackupBlockArea(*GetParam(), smd_BackupBlockTbl[b]);
    // at() throws for a mask that is not in the map, so an unexpected backup block fails the test
    // instead of adding an empty entry.
    EXPECT_EQ(area.offset, backed.at(smd_BackupBlockTbl[b].mask).offset);
    EXPECT_EQ(area.bytes, backed.at(smd_BackupBlockTbl[b].mask).bytes);
  }
}

TEST_P(ItemTable, RealTimeDirtyTable) {
  for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
    // The table is indexed by uid for the hole and the backups as well. As the last range ends at
    // 372, both must be unmarked.
    const bool marked = inRanges(uid, {{2, 18},
                                       {33, 39},
                                       {41, 43},
                                       {46, 46},
                                       {92, 95},
                                       {97, 111},
                                       {115, 115},
                                       {237, 239},
                                       {269, 277},
                                       {279, 281},
                                       {369, 372}});
    EXPECT_EQ(GetParam()->realTimeDirtyFlagTbl[uid], marked ? 1 : 0) << uid;
  }
}

TEST_P(ItemTable, RelationMasks) {
  const std::map<std::string, uint32_t> relations = {
      {"MicGateLevel", 0x1},
      {"MicCompLevel", 0x2},
      {"MicLimiterLevel", 0x4},
      {"PresetVoiceOnf1", 0x8},
      {"PresetVoiceOnf2", 0x8},
      {"GameEffectOnfa", 0x10},
      {"GameEffectOnfb", 0x10},
      {"GameEffectOnfc", 0x10},
      {"StreamingMode", 0x20},
      {"SeLevel", 0x40},
      {"EchoTime", 0x80},
      {"BinauralVRevType", 0x100},
      {"BinauralGRevType", 0x200},
      {"GameFxType", 0x400},
      {"MicEffectButtonFunc1", 0x800},
      {"MicEffectButtonFunc2", 0x800},
      {"MicEffectButtonFunc3", 0x800},
      {"SeOnf", 0x1000},
      {"MonitorVoiceLevel", 0x2000},
      {"MonitorGameLevel", 0x2000},
      {"MicMonitorLevelKnob", 0x2000},
      {"StreamingGameLink", 0x2000},
      {"StreamingVoiceLink", 0x2000},
      {"StreamingMicLink", 0x2000},
      {"CurrentGameEffectButton", 0x4000},
  };
  for (uint16_t uid = 0; uid < 375; ++uid) {
    auto found = relations.find(item(uid)->name);
    // A name missing from the map must have no relation at all, so giving an item a new relation
    // needs an entry above. Items that share a bit, such as the three GameEffectOnf ones, are
    // expected to share the whole mask.
    EXPECT_EQ(item(uid)->relation, found == relations.end() ? 0u : found->second)
        << item(uid)->name;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, ItemTable, testing::ValuesIn(kDataSets), modelName);

TEST(ItemTableModels, DifferOnlyInTheListedDefaults) {
  const std::set<std::string> differing = {
      "MonitorHpVolume",   "MonitorSpVolume",   "StreamingGameLevel", "StreamingVoiceLevel",
      "StreamingMicLevel", "StreamingGameLink", "StreamingVoiceLink", "StreamingMicLink"};
  int differences = 0;
  for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
    const T_SMD_ITEM* a = smd_DataSet_QK10.itemTbl[uid];
    const T_SMD_ITEM* b = smd_DataSet_QK20.itemTbl[uid];
    // Only the first model is tested for null: both tables are expected to have the same hole.
    if (a == nullptr) continue;
    std::string name = a->name;
    // Lets a backup be looked up under its working item's name, so the set above needs each name
    // once.
    if (name.ends_with("_ForBackup")) name.resize(name.size() - 10);
    EXPECT_STREQ(a->name, b->name);
    EXPECT_EQ(a->location, b->location);
    EXPECT_EQ(a->min, b->min);
    EXPECT_EQ(a->max, b->max);
    EXPECT_EQ(a->relation, b->relation);
    EXPECT_EQ(a->taskMask, b->taskMask);
    EXPECT_EQ(a->detailMask, b->detailMask);
    if (a->def != b->def) {
      EXPECT_TRUE(differing.count(name)) << a->name;
      ++differences;
    }
  }
  // Eight working items; the streaming ones have backups, the monitor volumes are panel bytes.
  EXPECT_EQ(differences, 8 + 6);
  const T_SMD_ITEM& qk10 = *smd_DataSet_QK10.itemTbl[SMD_UID_StreamingMicLink];
  const T_SMD_ITEM& qk20 = *smd_DataSet_QK20.itemTbl[SMD_UID_StreamingMicLink];
  EXPECT_EQ(qk10.def, 0);
  EXPECT_EQ(qk20.def, 1);
  EXPECT_EQ(smd_DataSet_QK10.itemTbl[SMD_UID_MonitorHpVolume]->def, 55);
  EXPECT_EQ(smd_DataSet_QK20.itemTbl[SMD_UID_MonitorHpVolume]->def, 103);
  // Compares the entries, not the pointers, and in order: the same entries in another sequence
  // count as different. Checking the counts first keeps the index inside both tables.
  auto sameTable = [](const T_SMD_INIT_TBL& a, const T_SMD_INIT_TBL& b) {
    if (a.count != b.count) return false;
    for (uint32_t i = 0; i < a.count; ++i) {
      if (a.values[i].uid != b.values[i].uid || a.values[i].channel != b.values[i].channel ||
          a.values[i].index != b.values[i].index || a.values[i].value != b.values[i].value) {
        return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(sameTable(smd_DataSet_QK10.micEqInit, smd_DataSet_QK20.micEqInit));
  EXPECT_TRUE(sameTable(smd_DataSet_QK10.monitorEqInit, smd_DataSet_QK20.monitorEqInit));
  EXPECT_TRUE(sameTable(smd_DataSet_QK10.micEqNameInit, smd_DataSet_QK20.micEqNameInit));
  EXPECT_TRUE(sameTable(smd_DataSet_QK10.monitorEqNameInit, smd_DataSet_QK20.monitorEqNameInit));
  EXPECT_TRUE(sameTable(smd_DataSet_QK10.presetVoiceInit, smd_DataSet_QK20.presetVoiceInit));
  // The game-effect table is the one that must differ, as the models start with different effects
  // in their slots.
  EXPECT_FALSE(sameTable(smd_DataSet_QK10.gameFxInit, smd_DataSet_QK20.gameFxInit));
  for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
    EXPECT_EQ(smd_DataSet_QK10.realTimeDirtyFlagTbl[uid],
              smd_DataSet_QK20.realTimeDirtyFlagTbl[uid]);
  }
}

TEST(ParameterKeys, KeyAndEnumeratorOfEachUid) {
  EXPECT_STREQ(kParameterKeys[0], "mic_p48v_onf");
  EXPECT_STREQ(kParameterKeys[3], "mic_gate_level");
  EXPECT_STREQ(kParameterKeys[264], "dirty_flag_mic");
  EXPECT_STREQ(kParameterKeys[374], "to_pc_mute_streame");
  // A set drops duplicates, so its size equals the number of keys only if no two keys are the
  // same.
  std::set<std::string> unique(kParameterKeys, kParameterKeys + kParameterKeyCount);
  EXPECT_EQ(unique.size(), size_t(kParameterKeyCount));
  // The list is included inside a local enum, which keeps its enumerators out of the other tests'
  // scope. An enumerator's value has to equal the uid, and so the index of its key: 264 is
  // dirty_flag_mic in both.
  enum ID {
#include <ModelLib/ParameterIDList.inc>
  };
  EXPECT_EQ(PARAM_MIC_GATE_THRESHOLD, 4);
  EXPECT_EQ(PARAM_PRESET_VOICE_ONF1, 44);
  EXPECT_EQ(PARAM_LED_BRIGHTNESS, 260);
  EXPECT_EQ(PARAM_DIRTY_FLAG_MIC, 264);
  // Key 374 above and this enumerator are spelled differently; both spellings are pinned as they
  // stand.
  EXPECT_EQ(PARAM_TO_PC_MUTE_STREAMING, 374);
  // One past the last working uid, 374, and so the start of the hole in the item table.
  EXPECT_EQ(PARAM_INDEX_MAX, 375);
}

}  // namespace

// The seven item lists of chunk files, against their sections as the mixer defines them.

#include <vector>

#include "ChunkFixture.h"

namespace {

// Flattens each item list into sections, a marker's channel count plus the uids that follow it,
// and compares them in order with tables written by hand. kAllData is the base: the scene, backup
// and block expectations reuse its entries, so an edit there moves several tests. The last test
// instead walks the raw lists, looking for uids that must not appear.
struct Section {
  uint16_t channels;
  std::vector<uint16_t> uids;
};

// The walk has no length to go by, so a list must end in SMD_FILE_END. A marker opens a section
// even when no item follows it.
std::vector<Section> sections(const T_FILE_ITEM* list) {
  std::vector<Section> out;
  for (const T_FILE_ITEM* e = list; e->kind != SMD_FILE_END; ++e) {
    if (e->kind & SMD_FILE_MARKER) {
      out.push_back({uint16_t(e->kind & 0xFFFF), {}});
    } else {
      EXPECT_EQ(e->kind, SMD_FILE_ITEM);
      EXPECT_FALSE(out.empty()) << "an item before the first marker";
      // A failed EXPECT does not stop the walk, and back() on an empty vector is undefined, so the
      // check is repeated here.
      if (!out.empty()) out.back().uids.push_back(uint16_t(e->item));
    }
  }
  return out;
}

// "a-b" ranges and single uids.
std::vector<uint16_t> uids(std::initializer_list<std::pair<uint16_t, uint16_t>> ranges) {
  std::vector<uint16_t> out;
  for (auto [lo, hi] : ranges) {
    // Both bounds are included, so {18, 18} gives one uid. The counter is wider than the uids
    // because a 16-bit one would wrap at hi = 65535 and never end.
    for (uint32_t u = lo; u <= hi; ++u) out.push_back(uint16_t(u));
  }
  return out;
}

// Order counts, not just membership: in the first section uid 18 comes before 17.
const std::vector<Section> kAllData = {
    {1, uids({{2, 16}, {18, 18}, {17, 17}, {288, 307}, {33, 39}})},
    {1, uids({{41, 43}, {372, 372}})},
    {2, uids({{46, 52},
              {284, 284},
              {53, 58},
              {285, 285},
              {59, 63},
              {286, 286},
              {64, 65},
              {287, 287},
              {66, 90}})},
    {1, uids({{92, 95}})},
    {1, uids({{97, 111}})},
    {3, uids({{115, 213}, {308, 347}})},
    {1, uids({{237, 238}, {348, 367}, {239, 239}})},
    {1, uids({{0, 1},
              {40, 40},
              {44, 45},
              {91, 91},
              {96, 96},
              {112, 114},
              {258, 259},
              {232, 236},
              {260, 262},
              {282, 283},
              {368, 368},
              {373, 374}})},
    {1, uids({{269, 274}, {276, 278}, {280, 281}, {369, 371}})},
};
// Against the eighth section of kAllData this lacks 40, 91, 96, 235, 236, 368, 373 and 374.
const Section kScenePanel = {
    1, uids({{0, 1}, {44, 45}, {112, 114}, {258, 259}, {232, 234}, {260, 262}, {282, 283}})};
// Only uid 278 of the ninth section is left out.
const Section kSceneStreaming = {1, uids({{269, 274}, {276, 277}, {280, 281}, {369, 371}})};

void expectSections(const std::vector<Section>& actual, const std::vector<Section>& expected) {
  // The assertion leaves this helper on unequal sizes, which keeps the loop from indexing past the
  // shorter vector.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].channels, expected[i].channels) << "section " << i + 1;
    EXPECT_EQ(actual[i].uids, expected[i].uids) << "section " << i + 1;
  }
}

TEST(ChunkLists, AllData) {
  expectSections(sections(smd_model_GetAllData()), kAllData);
}

TEST(ChunkLists, CurrentSceneDiffersInThePanelAndStreamingSections) {
  std::vector<Section> expected(kAllData.begin(), kAllData.begin() + 7);
  expected.push_back(kScenePanel);
  expected.push_back(kSceneStreaming);
  expectSections(sections(smd_model_GetCurrentScene()), expected);
}

// The backup list: the first seven sections mapped to their backup uids, the scene's
// working panel section, then the backups of the scene's streaming section.
TEST(ChunkLists, AllDataForBackup) {
  std::vector<Section> expected;
  for (size_t i = 0; i < 7; ++i) {
    Section s{kAllData[i].channels, {}};
    for (uint16_t u : kAllData[i].uids) s.uids.push_back(smd_BackupUid(u));
    expected.push_back(s);
  }
  expected.push_back(kScenePanel);
  expected.push_back({1, uids({{755, 760}, {762, 765}, {850, 852}})});
  expectSections(sections(smd_model_GetAllDataForBackup()), expected);
  // The expected uids come from smd_BackupUid itself, so these two literals pin its mapping: 2 to
  // 512 and 237 to 734.
  EXPECT_EQ(expected[0].uids.front(), 512);  // MicGateOnf_ForBackup
  EXPECT_EQ(expected[6].uids.front(), 734);  // MicMonitorLevel_ForBackup
}

TEST(ChunkLists, BlockLists) {
  expectSections(sections(smd_model_GetPresetVoiceData()), {kAllData[2]});
  expectSections(sections(smd_model_GetGameEffectData()), {kAllData[5]});
  // Uid 239 leads here, while in the full list it follows 348-367.
  expectSections(sections(smd_model_GetMonitorEqData()), {{1, uids({{239, 239}, {348, 367}})}});
  expectSections(sections(smd_model_GetMicEqData()), {{1, uids({{18, 18}, {288, 307}})}});
}

// Version-10202 files carry only the four- and ten-band EQs.
TEST(ChunkLists, NoListHoldsTheOldEqItems) {
  for (const T_FILE_ITEM* list :
       {smd_model_GetAllData(), smd_model_GetCurrentScene(), smd_model_GetAllDataForBackup(),
        smd_model_GetPresetVoiceData(), smd_model_GetGameEffectData(), smd_model_GetMonitorEqData(),
        smd_model_GetMicEqData()}) {
    // One fixed channel visits each item once, whatever its section's channel count.
    forEachListed(list, 0, [](uint16_t uid, uint16_t) {
      // The ranges below are working uids, so a backup uid is first mapped back by search: 512
      // becomes 2. A uid that is no item's backup stays as it is.
      uint16_t working = uid;
      for (uint16_t w = 0; w < SMD_WORKING_ITEM_COUNT; ++w) {
        if (smd_BackupUid(w) == uid) working = w;
      }
      EXPECT_FALSE((working >= 19 && working <= 32) || (working >= 214 && working <= 231) ||
                   (working >= 240 && working <= 257))
          << uid;
    });
  }
}

}  // namespace

// Chunk files written from the image and recalled into another engine.

#include "ChunkFixture.h"

namespace {

struct ListCase {
  const char* what;
  const char* name;
  const T_FILE_ITEM* list;
  uint16_t channel;
};

const ListCase kLists[] = {
    {"All", "All", fileItemMemoryTbl_AllData, SMD_ALL_CHANNELS},
    {"CurrentScene", "CurrentScene", fileItemMemoryTbl_CurrentScene, SMD_ALL_CHANNELS},
    {"AllForBackup", "All", fileItemMemoryTbl_AllDataForBackup, SMD_ALL_CHANNELS},
    {"MonitorEq", "MonitorEq", fileItemMemoryTbl_MonitorEqData, SMD_ALL_CHANNELS},
    {"MicEq", "MicEq", fileItemMemoryTbl_MicEqData, SMD_ALL_CHANNELS},
    {"PresetVoiceBoth", "PresetVoice", fileItemMemoryTbl_PresetVoice, SMD_ALL_CHANNELS},
    {"PresetVoice0", "PresetVoice", fileItemMemoryTbl_PresetVoice, 0},
    {"PresetVoice1", "PresetVoice", fileItemMemoryTbl_PresetVoice, 1},
    {"GameEffectAll", "GameEffect", fileItemMemoryTbl_GameEffectData, SMD_ALL_CHANNELS},
    {"GameEffect0", "GameEffect", fileItemMemoryTbl_GameEffectData, 0},
    {"GameEffect1", "GameEffect", fileItemMemoryTbl_GameEffectData, 1},
    {"GameEffect2", "GameEffect", fileItemMemoryTbl_GameEffectData, 2},
};

// Fills every listed element with an in-range value of its own, straight into the
// image, then turns off what the recall's rules and post-processing would act on
// (links, exclusive switches, the old binaural type), so the file alone decides.
void fillPattern(TestEngine& engine, const ListCase& c) {
  forEachListed(c.list, c.channel, [&](uint16_t uid, uint16_t channel) {
    const T_SMD_ITEM& item = *engine.item(uid);
    const int64_t span = int64_t(item.max) - item.min + 1;
    for (uint16_t e = 0; e < smd_ElementCount(item); ++e) {
      poke(engine, uid, channel, e,
           int32_t(item.min + (uid * 31 + channel * 7 + e * 3 + 1) % span));
    }
  });
  for (uint16_t uid :
       {SMD_UID_StreamingMicLink, SMD_UID_StreamingVoiceLink, SMD_UID_StreamingGameLink,
        SMD_UID_StreamingMicLink_ForBackup, SMD_UID_StreamingVoiceLink_ForBackup,
        SMD_UID_StreamingGameLink_ForBackup, SMD_UID_PresetVoiceOnf1, SMD_UID_PresetVoiceOnf2,
        SMD_UID_GameEffectOnfa, SMD_UID_GameEffectOnfb, SMD_UID_GameEffectOnfc}) {
    poke(engine, uid, 0, 0, 0);
  }
  for (uint16_t slot = 0; slot < SMD_GAME_SLOTS; ++slot) {
    poke(engine, SMD_UID_BinauralVRevType, slot, 0, 0);
    poke(engine, SMD_UID_BinauralVRevType_ForBackup, slot, 0, 0);
  }
}

class ChunkRoundTrip : public testing::TestWithParam<std::tuple<ListCase, bool>> {};

TEST_P(ChunkRoundTrip, RecallsEveryListedValue) {
  const auto& [c, bigEndian] = GetParam();
  TestEngine source{smd_DataSet_QK10};
  fillPattern(source, c);
  Bytes file = writeFile(source, c.name, c.list, c.channel);
  if (bigEndian) file = toBigEndian(file);
  TestEngine target{smd_DataSet_QK10};
  TestEngine fresh{smd_DataSet_QK10};
  EXPECT_EQ(recall(target, file, c.name, c.channel), 0);
  forEachListed(c.list, SMD_ALL_CHANNELS, [&](uint16_t uid, uint16_t channel) {
    const bool carried = c.channel == SMD_ALL_CHANNELS || c.channel == channel;
    TestEngine& expected = carried ? source : fresh;
    for (uint16_t e = 0; e < smd_ElementCount(*source.item(uid)); ++e) {
      ASSERT_EQ(target.value(uid, channel, e), expected.value(uid, channel, e))
          << source.item(uid)->name << " channel " << channel << " element " << e;
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Lists, ChunkRoundTrip,
                         testing::Combine(testing::ValuesIn(kLists), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<ListCase, bool>>& info) {
                           return std::string(std::get<0>(info.param).what) +
                                  (std::get<1>(info.param) ? "_BigEndian" : "_LittleEndian");
                         });

uint32_t le32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

class ChunkModels : public testing::TestWithParam<const T_SMD_DATASET*> {};
INSTANTIATE_TEST_SUITE_P(Models, ChunkModels, testing::ValuesIn(kDataSets), modelName);

// The stock "All" file by the tables: 9 markers of 4 bytes, 3 names of 6 bytes and the
// other entries of 4 make the format body 1312 bytes; the values make 1666.
TEST_P(ChunkModels, StockAllFileHasTheSizeOfItsTables) {
  TestEngine engine{*GetParam()};
  uint32_t size = 0;
  ASSERT_EQ(engine.api.GetCnvFileDataSize(&size, 10202, fileItemMemoryTbl_AllData, 0xFFFF), 0);
  EXPECT_EQ(size, 3042u);
  const Bytes file = writeFile(engine, "All", fileItemMemoryTbl_AllData, SMD_ALL_CHANNELS);
  ASSERT_EQ(file.size(), 3042u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "F_All");
  EXPECT_EQ(file[16], 0);             // little-endian
  EXPECT_EQ(le32(file, 20), 0u);      // parameter
  EXPECT_EQ(le32(file, 24), 10202u);  // version
  EXPECT_EQ(le32(file, 28), 1312u);   // format body
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 32 + 1312)), "D_All");
  EXPECT_EQ(le32(file, 32 + 1312 + 28), 1666u);
  // The first entries: a marker for one channel, then MicGateOnf as an unsigned byte.
  const Bytes start(file.begin() + 32, file.begin() + 40);
  EXPECT_EQ(start, (Bytes{0x80, 0x01, 0x00, 0x01, 0x00, 0x02, 0x01, 0x01}));
}

// A list walked for one slot writes no markers and that slot's values only.
TEST(ChunkFile, OneSlotFileHasNoMarkers) {
  TestEngine engine{smd_DataSet_QK10};
  const Bytes file = writeFile(engine, "PresetVoice", fileItemMemoryTbl_PresetVoice, 1);
  // 49 items, one of them a 128-byte name: 48 × 4 + 6 format bytes.
  EXPECT_EQ(le32(file, 28), 198u);
  EXPECT_EQ(file[32], 0x00);
  EXPECT_EQ(file[33], SMD_UID_PresetVoiceName);
  // The name of slot 1 opens the data body.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 32 + 198 + 32 + 1)),
            "Radio voice");
}

TEST(ChunkFile, Version10099WritesUidsOnlyAndReadsBackWithTheItemsSizes) {
  TestEngine source{smd_DataSet_QK10};
  ASSERT_EQ(source.set(SMD_UID_MicGateDecay, 250), 1);  // a 2-byte item
  ASSERT_EQ(source.set(SMD_UID_MicGateHold, 7), 1);
  const Bytes file = writeFile(source, "All", fileItemMemoryTbl_AllData, SMD_ALL_CHANNELS, 10099);
  // 9 markers and 2 bytes per item entry.
  uint32_t items = 0;
  forEachListed(fileItemMemoryTbl_AllData, 0, [&](uint16_t, uint16_t) { ++items; });
  EXPECT_EQ(le32(file, 28), 9 * 4 + items * 2);
  EXPECT_EQ(file[36], 0x00);
  EXPECT_EQ(file[37], 2);  // MicGateOnf's uid, no type word behind it
  EXPECT_EQ(file[38], 0x00);
  EXPECT_EQ(file[39], 3);
  TestEngine target{smd_DataSet_QK10};
  EXPECT_EQ(recall(target, file, "All", SMD_ALL_CHANNELS), 0);
  EXPECT_EQ(target.value(SMD_UID_MicGateDecay), 250);
  EXPECT_EQ(target.value(SMD_UID_MicGateHold), 7);
}

// A value that cannot be read would leave the data body short of what the format body
// lists: the write fails instead, and so does the size.
TEST(ChunkFile, UnreadableValueFailsTheWrite) {
  TestEngine engine{smd_DataSet_QK10};
  uint32_t size = 0;
  EXPECT_EQ(engine.api.GetCnvFileDataSize(&size, 10202, fileItemMemoryTbl_PresetVoice, 2), SMD_ERR);
  Bytes buffer(4096, 0xAA);
  EXPECT_EQ(engine.api.GetCnvFileData(buffer.data(), uint32_t(buffer.size()), "PresetVoice", 0,
                                      10202, fileItemMemoryTbl_PresetVoice, 2),
            SMD_ERR);
  EXPECT_EQ(engine.api.GetCnvFileDataSize(&size, 10202, fileItemMemoryTbl_AllData, 1), SMD_ERR);
}

TEST(ChunkFile, BufferTooSmallIsLeftUntouched) {
  TestEngine engine{smd_DataSet_QK10};
  uint32_t size = 0;
  ASSERT_EQ(engine.api.GetCnvFileDataSize(&size, 10202, fileItemMemoryTbl_MicEqData, 0xFFFF), 0);
  Bytes buffer(size - 1, 0xAA);
  EXPECT_EQ(engine.api.GetCnvFileData(buffer.data(), size - 1, "MicEq", 0, 10202,
                                      fileItemMemoryTbl_MicEqData, 0xFFFF),
            SMD_ERR_SIZE);
  EXPECT_EQ(buffer, Bytes(size - 1, 0xAA));
}

}  // namespace

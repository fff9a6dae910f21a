// The initial images of both models after InitMixer.

#include <ModelLib/SmdRuleTables.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "EngineFixture.h"

namespace {

// Reads what a newly built engine holds and compares it with numbers written down by hand. The
// fixture makes one engine for each test and data set, and the tests only read from it, so their
// order does not matter. Most of them list rows of uid, channel and value for checkAll, with
// qk20() choosing the number where the models differ. The last three look at raw bytes or walk the
// whole item table, which catches a stray write that the chosen rows would miss.
struct Expect {
  uint16_t uid;
  // Picks one copy of a structured item: 0 or 1 for the preset voices, 0 to 2 for the game-effect
  // slots. Items that exist once use 0.
  uint16_t channel;
  int32_t value;
};

// EXPECT instead of ASSERT lets the loop go on after a mismatch, so one run reports each wrong
// row.
void checkAll(TestEngine& engine, const std::vector<Expect>& expected) {
  for (const Expect& e : expected) {
    EXPECT_EQ(engine.value(e.uid, e.channel), e.value)
        << engine.item(e.uid)->name << " channel " << e.channel;
  }
}

// Per slot: values that the initial game-effect table gives, as the models define them.
struct SlotGolden {
  const char* name;
  // Filled by position, and as all have the same type a swapped pair still compiles. bandOnf is
  // the expected switch of bands V22, V23, V25 and V29 alike, and q the expected Q of both V21 and
  // V210.
  int32_t gRevOnf, gRevType, fxType, totalOnf, bandOnf, v21g, v21f, v24f, v27f, v210f, q;
};

const SlotGolden kQK10Slots[3] = {
    {"Engage-M", 0, 0, 0, 0, 1, 180, 31, 250, 2000, 16000, 42},
    {"Search", 0, 0, 3, 0, 1, 180, 31, 250, 2000, 16000, 42},
    {"Immersive", 1, 2, 5, 1, 0, 240, 160, 1000, 4000, 10000, 12},
};
// The same row three times, equal to the third slot of the other model, so each slot here has
// effect type 5 and game reverb type 2.
const SlotGolden kQK20Slots[3] = {
    {"Immersive", 1, 2, 5, 1, 0, 240, 160, 1000, 4000, 10000, 12},
    {"Immersive", 1, 2, 5, 1, 0, 240, 160, 1000, 4000, 10000, 12},
    {"Immersive", 1, 2, 5, 1, 0, 240, 160, 1000, 4000, 10000, 12},
};

class InitMixer : public testing::TestWithParam<const T_SMD_DATASET*> {
 protected:
  // Compares addresses, not contents: the parameter must point at the global data set itself, as a
  // copy of it would be taken for the other model.
  bool qk20() const { return GetParam() == &smd_DataSet_QK20; }
  const SlotGolden* slots() const { return qk20() ? kQK20Slots : kQK10Slots; }
  TestEngine engine{*GetParam()};
};

TEST_P(InitMixer, EqualisersAndNamesInBothAreas) {
  EXPECT_EQ(engine.name(SMD_UID_MicEqName), factoryName("Headset Mic."));
  EXPECT_EQ(engine.name(SMD_UID_MicEqName_ForBackup), factoryName("Headset Mic."));
  EXPECT_EQ(engine.name(SMD_UID_MonitorEqName), factoryName("Gaming Headphones"));
  EXPECT_EQ(engine.name(SMD_UID_MonitorEqName_ForBackup), factoryName("Gaming Headphones"));
  EXPECT_EQ(engine.name(SMD_UID_PresetVoiceName, 0), factoryName("Soprano voice"));
  EXPECT_EQ(engine.name(SMD_UID_PresetVoiceName, 1), factoryName("Radio voice"));
  EXPECT_EQ(engine.name(SMD_UID_PresetVoiceName_ForBackup, 1), factoryName("Radio voice"));
  // A sample of bands, not the full set. The channel selects the voice: VoiceTransHarmTranspose is
  // 83 in channel 0 and 64 in channel 1, so voices loaded into the wrong channel fail here.
  const std::vector<Expect> expected = {
      {SMD_UID_MicEqOnf, 0, 0},
      {SMD_UID_MicEqV23Onf, 0, 0},
      {SMD_UID_MicEqV21Shape, 0, 0},
      {SMD_UID_MicEqV24Shape, 0, 0},
      {SMD_UID_MicEqV21G, 0, 140},
      {SMD_UID_MicEqV24G, 0, 201},
      {SMD_UID_MicEqV22F, 0, 670},
      {SMD_UID_MicEqV24F, 0, 5300},
      {SMD_UID_MicEqV21Q, 0, 28},
      {SMD_UID_MicEqV24Q, 0, 0},
      {SMD_UID_MicEqV24Q_ForBackup, 0, 0},
      {SMD_UID_MicEqV21G_ForBackup, 0, 140},
      {SMD_UID_MonitorEqV21G, 0, 225},
      {SMD_UID_MonitorEqV23G, 0, 220},
      {SMD_UID_MonitorEqV23F, 0, 1250},
      {SMD_UID_MonitorEqV24F, 0, 8000},
      {SMD_UID_MonitorEqV22Q, 0, 24},
      {SMD_UID_MonitorEqV24Shape, 0, 1},
      {SMD_UID_MonitorEqV24F_ForBackup, 0, 8000},
      {SMD_UID_VoiceTransOnf, 0, 1},
      {SMD_UID_VoiceTransOnf, 1, 0},
      {SMD_UID_VoiceTransHarmTranspose, 0, 83},
      {SMD_UID_VoiceTransHarmTranspose, 1, 64},
      {SMD_UID_VoiceTransHarmFormant, 0, 102},
      {SMD_UID_VoiceEffectOnf, 1, 1},
      {SMD_UID_VoiceEffectOnf_ForBackup, 1, 1},
      {SMD_UID_VoiceRevLpf, 1, 53},
  };
  checkAll(engine, expected);
}

TEST_P(InitMixer, ModelDefaults) {
  // Rows with a condition are those where the models part. The backup rows repeat the condition
  // because the backup has to start from the same model's number as the working item.
  const std::vector<Expect> expected = {
      {SMD_UID_MonitorHpVolume, 0, qk20() ? 103 : 55},
      {SMD_UID_MonitorSpVolume, 0, qk20() ? 103 : 55},
      {SMD_UID_StreamingGameLevel, 0, qk20() ? 64 : 103},
      {SMD_UID_StreamingVoiceLevel, 0, qk20() ? 64 : 0},
      {SMD_UID_StreamingMicLevel, 0, qk20() ? 64 : 0},
      {SMD_UID_StreamingMicLevel_ForBackup, 0, qk20() ? 64 : 0},
      {SMD_UID_StreamingMicLink, 0, qk20() ? 1 : 0},
      {SMD_UID_StreamingMicLink_ForBackup, 0, qk20() ? 1 : 0},
      {SMD_UID_LedBrightness, 0, 1},
      {SMD_UID_MicLevel, 0, 103},
      {SMD_UID_DirtyFlagMic, 0, 0},
      {SMD_UID_DirtyFlagGameFx, 0, 0},
  };
  checkAll(engine, expected);
}

TEST_P(InitMixer, GameEffectSlots) {
  for (uint16_t slot = 0; slot < 3; ++slot) {
    const SlotGolden& g = slots()[slot];
    EXPECT_EQ(engine.name(SMD_UID_GameEffectName, slot), factoryName(g.name)) << slot;
    // The game reverb type decides the last three rows: type 2 expects 31, 25 and 16, type 0
    // expects 49, 17 and 2. The voice reverb has type 2 in every slot, so its numbers are fixed.
    const std::vector<Expect> expected = {
        {SMD_UID_BinauralVOnf, slot, 1},
        {SMD_UID_BinauralVRevOnf, slot, 1},
        {SMD_UID_BinauralGOnf, slot, 1},
        {SMD_UID_GameFxOnf, slot, 1},
        {SMD_UID_BinauralVRevType, slot, 2},
        {SMD_UID_BinauralGRevOnf, slot, g.gRevOnf},
        {SMD_UID_BinauralGRevType, slot, g.gRevType},
        {SMD_UID_GameFxType, slot, g.fxType},
        {SMD_UID_GameEqTotalOnf, slot, g.totalOnf},
        {SMD_UID_GameEqV21Onf, slot, 1},
        {SMD_UID_GameEqV22Onf, slot, g.bandOnf},
        {SMD_UID_GameEqV23Onf, slot, g.bandOnf},
        {SMD_UID_GameEqV24Onf, slot, 1},
        {SMD_UID_GameEqV25Onf, slot, g.bandOnf},
        {SMD_UID_GameEqV29Onf, slot, g.bandOnf},
        {SMD_UID_GameEqV210Onf, slot, 1},
        {SMD_UID_GameEqV21G, slot, g.v21g},
        {SMD_UID_GameEqV22G, slot, 180},
        {SMD_UID_GameEqV21F, slot, g.v21f},
        {SMD_UID_GameEqV22F, slot, 63},
        {SMD_UID_GameEqV24F, slot, g.v24f},
        {SMD_UID_GameEqV27F, slot, g.v27f},
        {SMD_UID_GameEqV210F, slot, g.v210f},
        {SMD_UID_GameEqV21Q, slot, g.q},
        {SMD_UID_GameEqV22Q, slot, 42},
        {SMD_UID_GameEqV210Q, slot, g.q},
        // Voice binaural reverb type 2 as the rule loads it.
        {SMD_UID_BinauralVRevLevel, slot, 67},
        {SMD_UID_BinauralVRevRevErSel, slot, 1},
        {SMD_UID_BinauralVRevRevTime, slot, 7},
        {SMD_UID_BinauralVRevErRoomsize, slot, 12},
        {SMD_UID_BinauralVRevErFeedbackLevel, slot, 64},
        {SMD_UID_BinauralVRevErLpf, slot, 52},
        {SMD_UID_BinauralGRevLevel, slot, g.gRevType == 2 ? 31 : 49},
        {SMD_UID_BinauralGRevRevTime, slot, g.gRevType == 2 ? 25 : 17},
        {SMD_UID_BinauralGRevRevInitDelay, slot, g.gRevType == 2 ? 16 : 2},
    };
    checkAll(engine, expected);
    // The effect parameters have consecutive uids in the column order of the table, so i is both
    // uid offset and column. With effect type 3 in slot 1, the uid at offset 2 must hold
    // values[3][2]. A uid inserted into this run would shift the later comparisons.
    for (uint16_t i = 0; i < 54; ++i) {
      EXPECT_EQ(engine.value(uint16_t(SMD_UID_GameDeesserMOnf + i), slot),
                smd_GameFxTable.values[g.fxType][i]);
    }
  }
}

// GameEffectSlots compares the engine with smd_GameFxTable itself, so a changed table entry would
// pass there. Literal numbers pin the rows for types 0, 3 and 5, the ones the models start with.
TEST_P(InitMixer, GameEffectTypeRowsAsTheMixerDefinesThem) {
  if (qk20()) {
    // Type 5 everywhere.
    for (uint16_t slot = 0; slot < 3; ++slot) {
      checkAll(engine, {{SMD_UID_GameDeesserMOnf, slot, 0},
                        {SMD_UID_GameEqMOnf, slot, 1},
                        {SMD_UID_GameEqMMlGain, slot, 225},
                        {SMD_UID_GameEqMMlFreq, slot, 70},
                        {SMD_UID_GameEqSOnf, slot, 0},
                        {SMD_UID_GameDeesserSAttack, slot, 57}});
    }
    // The rows below tie slots 0 and 1 to types 0 and 3, which this model does not use.
    return;
  }
  checkAll(engine, {// slot 0, type 0
                    {SMD_UID_GameDeesserMOnf, 0, 1},
                    {SMD_UID_GameDeesserMLoFreq, 0, 60},
                    {SMD_UID_GameDeesserMRelease, 0, 123},
                    {SMD_UID_GameEqSMhGain, 0, 240},
                    {SMD_UID_GameEqSMhFreq, 0, 91},
                    {SMD_UID_GameEqSMlQual, 0, 8},
                    {SMD_UID_GameEqMMhFreq, 0, 72},
                    // slot 1, type 3
                    {SMD_UID_GameDeesserMOnf, 1, 0},
                    {SMD_UID_GameDeesserMAttack, 1, 57},
                    {SMD_UID_GameEqMOnf, 1, 1},
                    {SMD_UID_GameEqMHiGain, 1, 120},
                    {SMD_UID_GameEqMMhQual, 1, 7},
                    {SMD_UID_GameEqSLoGain, 1, 240},
                    // slot 2, type 5
                    {SMD_UID_GameEqMMlGain, 2, 225},
                    {SMD_UID_GameEqMMlFreq, 2, 70},
                    {SMD_UID_GameEqSOnf, 2, 0}});
}

TEST_P(InitMixer, BackupAreaMirrorsTheBlocks) {
  // The 1814 bytes from 32 to 1845 are compared with those from 1846 on: byte 32 with 1846, byte
  // 1845 with 3659. The first 32 bytes have no copy.
  EXPECT_TRUE(std::equal(engine.image.begin() + 32, engine.image.begin() + 1846,
                         engine.image.begin() + 1846));
}

TEST_P(InitMixer, UntouchedItemsHoldTheirDefaultsAndAreValid) {
  // Uids whose start value may differ from the item's own default. The tables list some directly;
  // the three loops add those that follow from a reverb or effect type.
  std::set<uint16_t> initialised;
  for (const T_SMD_INIT_TBL* table :
       {&GetParam()->micEqInit, &GetParam()->monitorEqInit, &GetParam()->micEqNameInit,
        &GetParam()->monitorEqNameInit, &GetParam()->presetVoiceInit, &GetParam()->gameFxInit}) {
    for (uint32_t i = 0; i < table->count; ++i) initialised.insert(table->values[i].uid);
  }
  // Inclusive at both ends, and dependent on these uids staying consecutive, as are the two loops
  // after it.
  for (uint16_t uid = SMD_UID_BinauralVRevLevel; uid <= SMD_UID_BinauralVRevErLpf; ++uid) {
    initialised.insert(uid);
  }
  for (uint16_t uid = SMD_UID_BinauralGRevLevel; uid <= SMD_UID_BinauralGRevErLpf; ++uid) {
    initialised.insert(uid);
  }
  for (uint16_t uid = SMD_UID_GameDeesserMOnf; uid <= SMD_UID_GameEqSLoQual; ++uid) {
    initialised.insert(uid);
  }
  for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
    const T_SMD_ITEM* item = engine.item(uid);
    if (item == nullptr) continue;
    uint16_t channels = 0;
    engine.api.GetChNum(item, &channels);
    for (uint16_t c = 0; c < channels; ++c) {
      // Asked before the filter below, so validity is checked for the initialised items too.
      EXPECT_EQ(engine.api.GetValidFlg(c, item), 1) << item->name;
      const std::string name = item->name;
      // Cuts the ten characters of the suffix, so MicEqV21G_ForBackup is judged as MicEqV21G. A
      // backup starts with its working item's value, which need not be the default.
      const std::string working =
          name.ends_with("_ForBackup") ? name.substr(0, name.size() - 10) : name;
      bool touched = false;
      // The set holds no channels: an item that a table sets in one channel is exempt from the
      // default check in all of them.
      for (uint16_t w : initialised) touched |= working == engine.item(w)->name;
      if (!touched) {
        EXPECT_EQ(engine.value(uid, c), item->def) << name << " channel " << c;
      }
    }
  }
}

// The pinned image of each model (tests/data/InitialImage_<model>.hex): hex bytes,
// 32 a line, after one comment line.
std::vector<uint8_t> goldenImage(const std::string& model) {
  std::ifstream in(std::string(MODELLIB_TEST_DATA) + "/InitialImage_" + model + ".hex");
  std::string line;
  std::getline(in, line);
  std::vector<uint8_t> bytes;
  // Read as unsigned because extraction into a uint8_t would take a single character. The token 0A
  // gives 10, and the loop ends at the end of the file or at the first token that is not hex.
  unsigned byte = 0;
  while (in >> std::hex >> byte) bytes.push_back(uint8_t(byte));
  // Empty when the file could not be opened, which the size check in GoldenImage turns into a
  // failure.
  return bytes;
}

TEST_P(InitMixer, GoldenImage) {
  const std::vector<uint8_t> golden = goldenImage(GetParam()->modelName);
  // Has to stop the test, since std::mismatch gets only the start of golden and would run past the
  // end of a shorter one.
  ASSERT_EQ(golden.size(), SMD_MIXER_SIZE);
  const auto [ours, theirs] =
      std::mismatch(engine.image.begin(), engine.image.end(), golden.begin());
  if (ours != engine.image.end()) {
    const size_t offset = size_t(ours - engine.image.begin());
    // The offset is printed before std::hex, which stays in force on the stream, so it appears in
    // decimal and both bytes in hex.
    ADD_FAILURE() << "first differing byte at offset " << offset << ": 0x" << std::hex << int(*ours)
                  << ", the golden image holds 0x" << int(*theirs);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, InitMixer, testing::ValuesIn(kDataSets), modelName);

}  // namespace

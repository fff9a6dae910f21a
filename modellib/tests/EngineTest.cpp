// Reads, writes, flags and errors of the parameter memory engine.

#include <ModelLib/CsmdLib.h>
#include <ModelLib/SmdFileLists.h>
#include <ModelLib/SmdRuleTables.h>
#include <gtest/gtest.h>

#include <limits>

#include "EngineFixture.h"

namespace {

// Builds a descriptor that belongs to no data set; size, kind and range vary while the other
// fields stay fixed. The parameters run min, max, but the descriptor takes max first and then min
// twice, so keep the order when editing.
T_SMD_ITEM synthetic(uint8_t kind, uint8_t size, int32_t min, int32_t max) {
  return {0, SMD_NO_ALIAS, size, kind, 1, 0, 0, 0x170, 0x100, max, min, min, 0, "Synthetic"};
}

struct CalcCase {
  const char* what;
  T_SMD_ITEM item;
  uint16_t flags;
  int32_t current;
  int32_t value;
  int32_t result;
  // Compared when result is not negative; the refused rows carry 0 here as a filler.
  int32_t stored;
};

class CalcValue : public testing::TestWithParam<CalcCase> {};

// CalcValue gets the descriptor and the current value as arguments, so these cases need no engine
// or image. v goes in as the request and comes out as the value to store.
TEST_P(CalcValue, ComputesClampsAndSaturates) {
  const CalcCase& c = GetParam();
  int32_t v = c.value;
  EXPECT_EQ(CsmdCore::CalcValue(c.flags, c.item, c.current, &v), c.result);
  if (c.result >= 0) {
    EXPECT_EQ(v, c.stored);
  }
}

const T_SMD_ITEM kByte = synthetic(SMD_KIND_UNSIGNED, 1, 0, 127);
const T_SMD_ITEM kSigned = synthetic(SMD_KIND_SIGNED, 1, -64, 63);
// The range fields are signed, so the top of a four-byte unsigned range is written as -1.
// Comparing such a range as signed numbers would put max below min.
const T_SMD_ITEM kWord = synthetic(SMD_KIND_UNSIGNED, 4, 0, -1);  // 0 to 0xFFFFFFFF
const T_SMD_ITEM kRangedWord = synthetic(SMD_KIND_UNSIGNED, 4, 10, 1000);
const T_SMD_ITEM kBits = synthetic(SMD_KIND_BITPATTERN, 1, 0, 1);

// Flag 1 clamps and flag 2 adds the value to the current one, so 3 does both: 122 + 10 = 132
// becomes 127, while flag 2 alone refuses it. Four-byte items differ in two ways: a relative sum
// past 0 or 0xFFFFFFFF saturates even without the clamp flag, and a refusal tells below from above
// instead of answering SMD_ERR. The huge delta would overflow a signed 32-bit sum, and 16777217 is
// 2^24 + 1, which a float cannot hold, so rounding in the sum would show.
INSTANTIATE_TEST_SUITE_P(
    Engine, CalcValue,
    testing::Values(CalcCase{"InRange", kByte, 0, 0, 64, 0, 64},
                    CalcCase{"AboveMaxClamped", kByte, 1, 0, 200, SMD_CLAMPED_MAX, 127},
                    CalcCase{"BelowMinClamped", kByte, 1, 0, -5, SMD_CLAMPED_MIN, 0},
                    CalcCase{"AboveMaxRefused", kByte, 0, 0, 200, SMD_ERR, 0},
                    CalcCase{"BelowMinRefused", kByte, 0, 0, -1, SMD_ERR, 0},
                    CalcCase{"RelativeClampedAtMax", kByte, 3, 122, 10, SMD_CLAMPED_MAX, 127},
                    CalcCase{"RelativeRefused", kByte, 2, 122, 10, SMD_ERR, 0},
                    CalcCase{"RelativeDown", kByte, 2, 50, -3, 0, 47},
                    CalcCase{"RelativeHugeDoesNotWrap", kByte, 3, 100,
                             std::numeric_limits<int32_t>::max(), SMD_CLAMPED_MAX, 127},
                    CalcCase{"SignedBelowMinClamped", kSigned, 1, 0, -70, SMD_CLAMPED_MIN, -64},
                    CalcCase{"SignedRelative", kSigned, 2, -10, -20, 0, -30},
                    CalcCase{"WordAbsoluteIsUnsigned", kWord, 0, 0, -1, 0, -1},
                    CalcCase{"WordRelativeSaturatesHigh", kWord, 2, int32_t(0xFFFFFFF8u), 10,
                             SMD_CLAMPED_MAX, -1},
                    CalcCase{"WordRelativeSaturatesLow", kWord, 2, 5, -10, SMD_CLAMPED_MIN, 0},
                    CalcCase{"WordRelativeExactAtTop", kWord, 2, int32_t(0xFFFFFFFEu), 1, 0, -1},
                    CalcCase{"WordRelativeExactBelowTop", kWord, 2, int32_t(0x80000000u),
                             0x7FFFFFFE, 0, int32_t(0xFFFFFFFEu)},
                    CalcCase{"WordRelativeExactOddSum", kWord, 2, 16777217, 0, 0, 16777217},
                    CalcCase{"WordBelowMinRefused", kRangedWord, 0, 0, 5, SMD_ERR_BELOW_MIN, 0},
                    CalcCase{"WordAboveMaxRefused", kRangedWord, 0, 0, 2000, SMD_ERR_ABOVE_MAX, 0},
                    CalcCase{"WordBelowMinClamped", kRangedWord, 1, 0, 5, SMD_CLAMPED_MIN, 10},
                    CalcCase{"WordAboveMaxClamped", kRangedWord, 1, 0, 2000, SMD_CLAMPED_MAX, 1000},
                    CalcCase{"WordSaturatedThenAboveMax", kRangedWord, 3, 900,
                             std::numeric_limits<int32_t>::max(), SMD_CLAMPED_MAX, 1000},
                    CalcCase{"BitPatternRefused", kBits, 1, 0, 1, SMD_ERR, 0}),
    [](const testing::TestParamInfo<CalcCase>& info) { return std::string(info.param.what); });

// The rules InitMixer runs mark what they load; a fresh engine reports no change, so the
// first observer scan announces nothing (it once found 264 pairs and game bitmap 0x07).
class FreshEngine : public testing::TestWithParam<const T_SMD_DATASET*> {};

// Must not call clearFlags first, as that would drain the very marks the test looks for. It walks
// each uid the data set has and each channel of it, then the detail flags, then the channel
// bitmaps.
TEST_P(FreshEngine, ReportsNoChange) {
  TestEngine engine{*GetParam()};
  int dirtyPairs = 0;
  for (uint16_t uid = 0; uid < SMD_ITEM_UID_MAX; ++uid) {
    if (engine.item(uid) == nullptr) continue;
    uint16_t channels = 0;
    engine.api.GetChNum(engine.item(uid), &channels);
    // Counts the marked pairs instead of failing on each one, so a regression gives a single
    // number.
    for (uint16_t c = 0; c < channels; ++c) dirtyPairs += engine.takeDirty(uid, c) != 0;
  }
  EXPECT_EQ(dirtyPairs, 0);
  for (uint32_t task : {4u, 5u, 6u}) EXPECT_EQ(engine.takeDetail(task), 0u) << task;
  for (uint32_t task : {4u, 5u}) {
    for (uint16_t structure : {SMD_STR_VOICE, SMD_STR_GAME}) {
      // Starts with the first byte at 0xFF, so the zero checked below has to come from the call
      // and not from the initializer.
      uint8_t bitmap[SMD_BITMAP_BYTES_MAX] = {0xFF};
      ASSERT_EQ(engine.api.GetChChgAsgn(task, bitmap, nullptr, structure), 0);
      EXPECT_EQ(bitmap[0], 0) << task << " " << structure;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engine, FreshEngine, testing::ValuesIn(kDataSets), modelName);

class Engine : public testing::Test {
 protected:
  // gtest builds a new fixture for each test, so each one starts with its own engine and image.
  // Draining the marks here keeps start-up marks, which FreshEngine checks, out of these tests.
  void SetUp() override { engine.clearFlags(); }
  TestEngine engine{smd_DataSet_QK10};
};

TEST_F(Engine, SameValueChangesNothingUnlessForced) {
  const int32_t level = engine.value(SMD_UID_MicLevel);
  EXPECT_EQ(engine.set(SMD_UID_MicLevel, level), 0);
  EXPECT_EQ(engine.takeDirty(SMD_UID_MicLevel), 0u);
  EXPECT_EQ(engine.takeDetail(4), 0u);
  // A forced write of an equal value still answers 0, because nothing changed, yet it raises the
  // same marks as a real change. The return value alone therefore does not tell whether observers
  // have work.
  EXPECT_EQ(engine.set(SMD_UID_MicLevel, level, 0, SMD_FLG_CLAMP | SMD_FLG_FORCE), 0);
  EXPECT_EQ(engine.takeDirty(SMD_UID_MicLevel), 0x170u);
  EXPECT_EQ(engine.takeDetail(4), 0x2u);
}

TEST_F(Engine, ChangedValueAnswersOne) {
  EXPECT_EQ(engine.set(SMD_UID_MicLevel, 20), 1);
  EXPECT_EQ(engine.value(SMD_UID_MicLevel), 20);
  // Checks the raw byte as well: a wrong offset used for both reading and writing would pass the
  // value check above.
  EXPECT_EQ(engine.image[2], 20);
}

TEST_F(Engine, RelativeWriteClampsOrFails) {
  ASSERT_EQ(engine.set(SMD_UID_MicLevel, 122), 1);
  // 122 + 10 = 132 is above 127, so without the clamp flag the write fails and 122 stays. With it
  // 127 is stored, and the last step, 127 - 7 = 120, shows that the next delta starts from the
  // clamped value.
  EXPECT_EQ(engine.set(SMD_UID_MicLevel, 10, 0, SMD_FLG_RELATIVE), SMD_ERR);
  EXPECT_EQ(engine.value(SMD_UID_MicLevel), 122);
  EXPECT_EQ(engine.set(SMD_UID_MicLevel, 10, 0, SMD_FLG_RELATIVE | SMD_FLG_CLAMP), 1);
  EXPECT_EQ(engine.value(SMD_UID_MicLevel), 127);
  EXPECT_EQ(engine.set(SMD_UID_MicLevel, -7, 0, SMD_FLG_RELATIVE), 1);
  EXPECT_EQ(engine.value(SMD_UID_MicLevel), 120);
}

TEST_F(Engine, FailedWriteLeavesFlagsAlone) {
  int32_t v = 300;
  // Calls the API directly because set takes its value by copy and would hide whether the engine
  // altered the caller's variable. Without the clamp flag 300 is refused and v keeps it.
  EXPECT_EQ(engine.api.SetItemData(0, 6, 0, &v, engine.item(SMD_UID_MicLevel), 0), SMD_ERR);
  EXPECT_EQ(v, 300);
  EXPECT_EQ(engine.takeDirty(SMD_UID_MicLevel), 0u);
  EXPECT_EQ(engine.takeDetail(4), 0u);
}

TEST_F(Engine, TwoByteValuesAreLittleEndian) {
  // 0x1234 is 4660, inside this item's range of 200 to 7430, so the clamp flag leaves both bytes
  // as given.
  ASSERT_EQ(engine.set(SMD_UID_EchoDelayTime, 0x1234), 1);
  EXPECT_EQ(engine.image[624], 0x34);
  EXPECT_EQ(engine.image[625], 0x12);
}

TEST_F(Engine, SharedHdmiByte) {
  ASSERT_EQ(engine.set(SMD_UID_Hdmi14KMode, 1), 1);
  EXPECT_EQ(engine.value(SMD_UID_Hdmi4KMode), 1);
  // Writing 0 can answer 1 only if this item already held the 1 written through the other uid. The
  // two reads check the link in both directions.
  ASSERT_EQ(engine.set(SMD_UID_Hdmi4KMode, 0), 1);
  EXPECT_EQ(engine.value(SMD_UID_Hdmi14KMode), 0);
}

struct DirtyCase {
  uint16_t uid;
  uint16_t taskFlags;
  uint32_t dirty;
  uint32_t subFlagTasks;  // which of tasks 4, 5, 6 get the detail bits
};

class DirtyFormula : public testing::TestWithParam<DirtyCase> {};

// Writes through one set of task flags, then compares the item's dirty word and the detail flags
// of tasks 4, 5 and 6 with the expected row.
TEST_P(DirtyFormula, TaskFlagsSelectDirtyBitsAndSubFlags) {
  TestEngine engine(smd_DataSet_QK10);
  engine.clearFlags();
  const DirtyCase& c = GetParam();
  const int32_t before = engine.value(c.uid);
  // Picks 1 or 0, whichever differs from the stored value. An equal value would answer 0 and raise
  // no marks, so the test does not depend on the item's initial value.
  ASSERT_EQ(engine.set(c.uid, before == 0 ? 1 : 0, 0, SMD_FLG_CLAMP, c.taskFlags), 1);
  EXPECT_EQ(engine.takeDirty(c.uid), c.dirty);
  const uint32_t detail = engine.item(c.uid)->detailMask;
  for (uint32_t task : {4u, 5u, 6u}) {
    // Bit n of subFlagTasks stands for task n: 0x50 has bits 4 and 6, so tasks 4 and 6 must report
    // the item's detailMask and task 5 must report 0.
    EXPECT_EQ(engine.takeDetail(task), (c.subFlagTasks >> task) & 1 ? detail : 0u) << task;
  }
}

// For the first item, task flag 2 gives 0x020 (task 5) and flag 4 gives 0x150 (tasks 4, 6 and 8);
// 6 is their union, 0x170. MicMute also marks task 10 under flag 4, which adds 0x400. The detail
// column is the dirty word cut down to tasks 4, 5 and 6, and the backup item raises nothing
// whatever it is asked.
INSTANTIATE_TEST_SUITE_P(Engine, DirtyFormula,
                         testing::Values(DirtyCase{SMD_UID_MicEqHiOnf, 6, 0x170, 0x70},
                                         DirtyCase{SMD_UID_MicEqHiOnf, 4, 0x150, 0x50},
                                         DirtyCase{SMD_UID_MicEqHiOnf, 2, 0x020, 0x20},
                                         DirtyCase{SMD_UID_MicEqHiOnf, 0, 0x000, 0x00},
                                         DirtyCase{SMD_UID_MicMute, 6, 0x570, 0x70},
                                         DirtyCase{SMD_UID_MicMute, 4, 0x550, 0x50},
                                         DirtyCase{SMD_UID_MicMute, 2, 0x020, 0x20},
                                         DirtyCase{SMD_UID_MicEqHiOnf_ForBackup, 6, 0, 0}));

TEST_F(Engine, DirtyFlagAnswersOnceAndDetailFlagsGather) {
  ASSERT_EQ(engine.set(SMD_UID_MicLevel, 10), 1);
  ASSERT_EQ(engine.set(SMD_UID_MonitorSelect, 1), 1);
  EXPECT_EQ(engine.api.GetDirtyFlg(4, 0, engine.item(SMD_UID_MicLevel)), 1);
  EXPECT_EQ(engine.api.GetDirtyFlg(4, 0, engine.item(SMD_UID_MicLevel)), 0);
  // The two writes gave 0x2 and 0x10, and the engine keeps them joined until the task reads them.
  // That read clears the word, so the next one answers 0.
  EXPECT_EQ(engine.takeDetail(4), 0x2u | 0x10u);
  EXPECT_EQ(engine.takeDetail(4), 0u);
  EXPECT_EQ(engine.takeDetail(7), 0u);
}

TEST_F(Engine, EveryChannelWrite) {
  EXPECT_EQ(engine.set(SMD_UID_MicLevel, 5, SMD_ALL_CHANNELS), SMD_ERR);
  // Puts channel 1 at 0 so that the later write of 1 is a real change there; an unchanged channel
  // would raise no mark. The takeDirty after it throws away the mark this preparation made.
  ASSERT_EQ(engine.set(SMD_UID_GameFxOnf, 0, 1), 1);
  engine.takeDirty(SMD_UID_GameFxOnf, 1);
  int32_t v = 1;
  EXPECT_EQ(engine.api.SetItemData(SMD_FLG_CLAMP, 6, 0, &v, engine.item(SMD_UID_GameFxOnf),
                                   SMD_ALL_CHANNELS),
            1);
  for (uint16_t c = 0; c < 3; ++c) EXPECT_EQ(engine.value(SMD_UID_GameFxOnf, c), 1) << c;
  EXPECT_EQ(engine.takeDirty(SMD_UID_GameFxOnf, 1), 0x130u);  // no editor task on later channels
}

// Every relative flag combination: channel 0 takes the delta, the later channels the
// first result (a forced relative write once stayed relative, making ch1 127).
class EveryChannelRelative : public testing::TestWithParam<uint16_t> {
 protected:
  TestEngine engine{smd_DataSet_QK10};
};

TEST_P(EveryChannelRelative, LaterChannelsCopyTheFirstResult) {
  // The start values differ on purpose: 100 + 5 = 105 copied to channel 1 cannot be mistaken for
  // channel 1 taking the delta itself, which would give 35.
  ASSERT_EQ(engine.set(SMD_UID_VoiceRevWet, 100, 0), 1);
  ASSERT_EQ(engine.set(SMD_UID_VoiceRevWet, 30, 1), 1);
  int32_t v = 5;
  EXPECT_EQ(engine.api.SetItemData(GetParam(), 6, 0, &v, engine.item(SMD_UID_VoiceRevWet),
                                   SMD_ALL_CHANNELS),
            1);
  // The caller's variable changes from the delta 5 to the result 105, so it has to be set again
  // before another relative write.
  EXPECT_EQ(v, 105);
  EXPECT_EQ(engine.value(SMD_UID_VoiceRevWet, 0), 105);
  EXPECT_EQ(engine.value(SMD_UID_VoiceRevWet, 1), 105);
}

// 105 is within range, so clamping has nothing to do and all four flag sets must give the same
// answer.
INSTANTIATE_TEST_SUITE_P(Engine, EveryChannelRelative,
                         testing::Values(SMD_FLG_RELATIVE, SMD_FLG_RELATIVE | SMD_FLG_CLAMP,
                                         SMD_FLG_RELATIVE | SMD_FLG_FORCE,
                                         SMD_FLG_RELATIVE | SMD_FLG_FORCE | SMD_FLG_CLAMP));

// When channel 0 refuses the delta there is no result to copy: each later channel
// applies the request on its own (it once received the raw delta as its value).
TEST(EveryChannelRelativeRefused, LaterChannelsApplyTheDeltaThemselves) {
  for (uint16_t flags : {SMD_FLG_RELATIVE, uint16_t(SMD_FLG_RELATIVE | SMD_FLG_FORCE)}) {
    TestEngine engine{smd_DataSet_QK10};
    // 125 + 5 = 130 is above the maximum and neither flag set clamps, so channel 0 refuses and
    // keeps 125, while channel 1 goes from 30 to 35.
    ASSERT_EQ(engine.set(SMD_UID_VoiceRevWet, 125, 0), 1);
    ASSERT_EQ(engine.set(SMD_UID_VoiceRevWet, 30, 1), 1);
    int32_t v = 5;
    // The expected answer joins the results of both channels: the error of channel 0 and the 1 for
    // the change on channel 1.
    EXPECT_EQ(
        engine.api.SetItemData(flags, 6, 0, &v, engine.item(SMD_UID_VoiceRevWet), SMD_ALL_CHANNELS),
        SMD_ERR | 1)
        << flags;
    EXPECT_EQ(engine.value(SMD_UID_VoiceRevWet, 0), 125) << flags;
    EXPECT_EQ(engine.value(SMD_UID_VoiceRevWet, 1), 35) << flags;
  }
}

TEST_F(Engine, EveryChannelFailureDoesNotStopTheOtherChannels) {
  // Type 7 is stored on every slot although its rule refuses it each time.
  int32_t v = 7;
  // A negative answer to an every-channel write does not mean that nothing was stored: here all
  // three slots hold the new value afterwards.
  EXPECT_LT(engine.api.SetItemData(SMD_FLG_CLAMP, 6, 0, &v, engine.item(SMD_UID_GameFxType),
                                   SMD_ALL_CHANNELS),
            0);
  for (uint16_t c = 0; c < 3; ++c) EXPECT_EQ(engine.value(SMD_UID_GameFxType, c), 7) << c;
}

TEST_F(Engine, IndexChannelAndElementOutOfRangeAreErrors) {
  struct Case {
    uint16_t uid;
    uint16_t channel;
    uint16_t index;
    int32_t result;
  };
  const Case cases[] = {
      {SMD_UID_MicLevel, 0, 5, 1},           // index ignored on a single element
      {SMD_UID_MicEqName, 0, 127, 1},        // last element of a name
      {SMD_UID_MicEqName, 0, 128, SMD_ERR},  // past the name
      {SMD_UID_MicLevel, 1, 0, SMD_ERR},     // no channel structure
      {SMD_UID_VoiceRevWet, 1, 0, 1},        // second voice slot
      {SMD_UID_VoiceRevWet, 2, 0, SMD_ERR},  // two voice slots only
      {SMD_UID_GameFxType, 2, 0, 1},         // third game slot
      {SMD_UID_GameFxType, 3, 0, SMD_ERR},   // three game slots only
      {SMD_UID_GameEffectName, 2, 127, 1},   // last byte of the last slot's name
      {SMD_UID_GameEffectName, 2, 128, SMD_ERR},
      {375, 0, 0, SMD_ERR_STORAGE},  // empty uid
      {900, 0, 0, SMD_ERR_STORAGE},  // beyond the table
  };
  // Each row writes 1, and a row that expects 1 needs another value stored beforehand, as an equal
  // value answers 0. Two such rows must therefore not address the same element. A known item with
  // a bad channel or index gives SMD_ERR, while a uid without an item gives SMD_ERR_STORAGE.
  for (const Case& c : cases) {
    int32_t v = 1;
    EXPECT_EQ(engine.api.SetItemData(SMD_FLG_CLAMP, 6, c.index, &v, engine.item(c.uid), c.channel),
              c.result)
        << c.uid << " ch " << c.channel << " idx " << c.index;
    int32_t read = 0;
    // Compares just the sign, as a successful read answers differently from a write that changed
    // something. Reads and writes must accept and refuse the same addresses.
    EXPECT_EQ(engine.api.GetItemData(7, c.index, &read, engine.item(c.uid), c.channel) < 0,
              c.result < 0)
        << c.uid;
  }
  EXPECT_EQ(engine.value(SMD_UID_MicEqName, 0, 127), 1);
}

// The address check a caller runs before anything is sent: every channel (0xFFFF)
// passes on structure items only.
TEST_F(Engine, CheckAddressAnswersAsAWriteWouldLocate) {
  const struct {
    // Wider than the 16-bit uids used elsewhere, so that 0x10000 reaches the check whole; cut to
    // 16 bits it would turn into uid 0.
    uint32_t uid;
    uint16_t channel;
    uint16_t index;
    int32_t result;
  } cases[] = {
      {SMD_UID_MicLevel, 0, 0, SMD_OK},
      {SMD_UID_MicLevel, 5, 0, SMD_ERR},
      {SMD_UID_MicLevel, SMD_ALL_CHANNELS, 0, SMD_ERR},
      {SMD_UID_MicLevel, 0, 9, SMD_OK},  // index ignored on a single element
      {SMD_UID_VoiceRevWet, SMD_ALL_CHANNELS, 0, SMD_OK},
      {SMD_UID_VoiceRevWet, 1, 0, SMD_OK},
      {SMD_UID_VoiceRevWet, 2, 0, SMD_ERR},
      {SMD_UID_GameEffectName, SMD_ALL_CHANNELS, 127, SMD_OK},
      {SMD_UID_GameEffectName, SMD_ALL_CHANNELS, 128, SMD_ERR},
      {SMD_UID_GameEffectName_ForBackup, 2, 127, SMD_OK},
      {SMD_UID_GameEffectName, 3, 0, SMD_ERR},
      {375, 0, 0, SMD_ERR_STORAGE},
      {854, 0, 0, SMD_ERR_STORAGE},
      {0x10000, 0, 0, SMD_ERR_STORAGE},
  };
  // A copy of the whole image, compared after the loop to show that checking an address writes
  // nothing.
  const auto before = engine.image;
  for (const auto& c : cases) {
    EXPECT_EQ(engine.api.CheckAddress(c.uid, c.channel, c.index), c.result)
        << c.uid << " ch " << c.channel << " idx " << c.index;
  }
  EXPECT_EQ(engine.image, before);
}

// Loads row 1 into backup slot 2 and row 3 into working slot 0. Since both rows and slots differ,
// mixing up the target or the slot shows in the compared values.
TEST(EngineModel, RowLoaderTargetsWorkingOrBackupSlotWithoutMarks) {
  std::array<uint8_t, SMD_MIXER_SIZE> image{};
  CsmdModel model(smd_DataSet_QK10, image.data(), SMD_MIXER_SIZE, 0);
  const T_SMD_RULE_TABLE& table = smd_GameBinrRevTypeTable;
  ASSERT_EQ(model.LoadRow(table, 1, 2, true), SMD_OK);
  ASSERT_EQ(model.LoadRow(table, 3, 0, false), SMD_OK);
  for (uint16_t i = 0; i < table.itemCount; ++i) {
    const uint16_t uid = uint16_t(table.firstUid + i);
    int32_t backup = -1, working = -1;
    model.GetValue(smd_BackupUid(uid), 2, &backup);
    model.GetValue(uid, 0, &working);
    EXPECT_EQ(backup, table.values[1][i]) << model.Item(uid)->name;
    EXPECT_EQ(working, table.values[3][i]) << model.Item(uid)->name;
    // Looks at the word through its pointer, which leaves it as it is, unlike GetDirtyFlg.
    EXPECT_EQ(*model.DirtyWord(uid, 0), 0u);
    EXPECT_EQ(*model.DirtyWord(smd_BackupUid(uid), 2), 0u);
  }
  // A row or slot out of range is refused: slots run from 0 to 2, so 3 is one too far.
  EXPECT_EQ(model.LoadRow(table, 5, 0, false), SMD_ERR);
  EXPECT_EQ(model.LoadRow(table, 0, 3, false), SMD_ERR);
  // A mark with explicit tasks sets exactly those, whatever the item's task mask.
  model.MarkItemTasks(SMD_UID_MicGateOnf_ForBackup, 0, 0x30);
  EXPECT_EQ(*model.DirtyWord(SMD_UID_MicGateOnf_ForBackup, 0), 0x30u);
}

TEST_F(Engine, ForeignDescriptorHasNoStorage) {
  int32_t v = 1;
  // The uid is the same, but the descriptor comes from the other data set's table. The engine
  // refuses it even for a property query, so callers must take descriptors from the engine they
  // are calling.
  const T_SMD_ITEM* foreign = smd_DataSet_QK20.itemTbl[SMD_UID_MicLevel];
  EXPECT_EQ(engine.api.SetItemData(1, 6, 0, &v, foreign, 0), SMD_ERR_STORAGE);
  EXPECT_EQ(engine.api.GetItemData(1, 0, &v, foreign, 0), SMD_ERR_STORAGE);
  EXPECT_EQ(engine.api.GetItemData(1, 0, &v, nullptr, 0), SMD_ERR_STORAGE);
}

TEST_F(Engine, ItemProperties) {
  const T_SMD_ITEM* item = engine.item(SMD_UID_EchoDelayTime);
  // Entry n - 1 is the answer to selector n. Selector 7 reads the stored value, as the fixture's
  // value does, and selector 6 gives 1 here but 128 for a name. Selectors 0 and 8 lie just outside
  // and are refused.
  const int32_t expected[] = {2, 1, 7430, 200, 2400, 1, 2400};
  for (uint16_t what = 1; what <= 7; ++what) {
    int32_t v = -1;
    EXPECT_EQ(engine.api.GetItemData(what, 0, &v, item, 0), 0);
    EXPECT_EQ(v, expected[what - 1]) << what;
  }
  int32_t v = -1;
  EXPECT_EQ(engine.api.GetItemData(6, 0, &v, engine.item(SMD_UID_MicEqName), 0), 0);
  EXPECT_EQ(v, 128);
  EXPECT_EQ(engine.api.GetItemData(0, 0, &v, item, 0), SMD_ERR_ARGUMENT);
  EXPECT_EQ(engine.api.GetItemData(8, 0, &v, item, 0), SMD_ERR_ARGUMENT);
  EXPECT_EQ(engine.api.GetItemData(7, 0, nullptr, item, 0), SMD_ERR_ARGUMENT);
  const char* name = nullptr;
  EXPECT_EQ(engine.api.GetNameStr(item, &name), 0);
  EXPECT_STREQ(name, "EchoDelayTime");
}

TEST_F(Engine, ChannelCounts) {
  // An item without a channel structure counts as one channel, so loops such as the one in
  // clearFlags visit it once with channel 0.
  const std::pair<uint16_t, uint16_t> cases[] = {{SMD_UID_MicLevel, 1},
                                                 {SMD_UID_PresetVoiceName, 2},
                                                 {SMD_UID_GameFxType, 3},
                                                 {SMD_UID_GameFxType_ForBackup, 3}};
  for (auto [uid, expected] : cases) {
    uint16_t count = 0;
    EXPECT_EQ(engine.api.GetChNum(engine.item(uid), &count), 0);
    EXPECT_EQ(count, expected) << uid;
  }
}

TEST_F(Engine, ValidFlags) {
  const T_SMD_ITEM* item = engine.item(SMD_UID_VoiceRevWet);
  EXPECT_EQ(engine.api.GetValidFlg(1, item), 1);
  EXPECT_EQ(engine.api.SetValidFlg(1, item, false), 0);
  EXPECT_EQ(engine.api.GetValidFlg(1, item), 0);
  // Flags 0 and 1 are separate: clearing flag 1 leaves flag 0 set. Number 2 is refused, and so is
  // a missing item, with SMD_ERR here and not the SMD_ERR_STORAGE that reads and writes give.
  EXPECT_EQ(engine.api.GetValidFlg(0, item), 1);
  EXPECT_EQ(engine.api.SetValidFlg(2, item, true), SMD_ERR);
  EXPECT_EQ(engine.api.GetValidFlg(2, item), SMD_ERR);
  EXPECT_EQ(engine.api.GetValidFlg(0, engine.item(900)), SMD_ERR);
}

TEST_F(Engine, ChangeAssignBitmaps) {
  // Changes voice channel 1, which sets bit 1 of the voice bitmap, so 0x2 is expected below.
  ASSERT_EQ(engine.set(SMD_UID_VoiceRevWet, 3, 1), 1);
  uint8_t bitmap[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  // With an item given, its own structure is used and the last argument can be 0; with a null item
  // that argument names the structure. Both ways reach the same bitmap, so this read also empties
  // what the next call sees. An item without a structure is refused.
  EXPECT_EQ(engine.api.GetChChgAsgn(4, bitmap, engine.item(SMD_UID_VoiceRevWet), 0), 0);
  EXPECT_EQ(bitmap[0], 0x2);
  EXPECT_EQ(bitmap[1], 0);
  EXPECT_EQ(engine.api.GetChChgAsgn(4, bitmap, nullptr, 1), 0);
  EXPECT_EQ(bitmap[0], 0);  // cleared by the first read
  EXPECT_EQ(engine.api.GetChChgAsgn(5, bitmap, nullptr, 1), 0);
  EXPECT_EQ(bitmap[0], 0x2);  // the second task has its own bitmap
  EXPECT_EQ(engine.api.GetChChgAsgn(6, bitmap, nullptr, 1), SMD_ERR);
  EXPECT_EQ(engine.api.GetChChgAsgn(4, bitmap, nullptr, 9), SMD_ERR);
  EXPECT_EQ(engine.api.GetChChgAsgn(4, bitmap, engine.item(SMD_UID_MicLevel), 0), SMD_ERR);
}

TEST_F(Engine, TaskFlagsZeroStillMarksRuleTargets) {
  ASSERT_EQ(engine.set(SMD_UID_MicGateLevel, 100, 0, SMD_FLG_CLAMP, 0), 1);
  EXPECT_EQ(engine.takeDirty(SMD_UID_MicGateLevel), 0u);
  EXPECT_EQ(engine.takeDetail(4), 0u);
  // Writing the level also changes the threshold through a rule. The rule marks its target on its
  // own terms, so task flags of 0 silence the written item but not the items that follow from it.
  EXPECT_EQ(engine.takeDirty(SMD_UID_MicGateThreshold), 0x130u);
}

TEST_F(Engine, CallbackKeyVersionAndCopy) {
  EXPECT_EQ(engine.api.RegistModelCallbackFunc(nullptr), SMD_ERR_ARGUMENT);
  EXPECT_EQ(engine.api.RegistModelCallbackFunc([](void*) {}), 0);
  engine.api.EntryKeyInf(0x1234);
  EXPECT_EQ(CsmdApi::GetVersion(), 10202);
  // Makes the two images differ before the copy; two fresh engines over the same data set could
  // compare equal without it. The copy runs from the object called to its argument.
  ASSERT_EQ(engine.set(SMD_UID_MicLevel, 9), 1);
  TestEngine other(smd_DataSet_QK10);
  engine.api.CopySmdApi(other.api);
  EXPECT_EQ(other.image, engine.image);
}

TEST_F(Engine, CollectedDataWritesEachRecordAndRaisesFlagsOnce) {
  // The unknown uid 900 is passed over without stopping the list or spoiling the answer, and
  // 0xFFFF ends it. 300 is stored as 127 although the call passes no clamp flag. The fourth field
  // is the channel, so voice channel 0 keeps its 64.
  const T_SMD_PRMINFO list[] = {{SMD_UID_MicLevel, 0, 300, 0},
                                {900, 0, 1, 0},
                                {SMD_UID_VoiceRevWet, 0, 7, 1},
                                {0xFFFF, 0, 0, 0}};
  EXPECT_EQ(engine.api.SetItemCollectedData(6, list, 0), 1);
  EXPECT_EQ(engine.value(SMD_UID_MicLevel), 127);
  EXPECT_EQ(engine.value(SMD_UID_VoiceRevWet, 1), 7);
  EXPECT_EQ(engine.value(SMD_UID_VoiceRevWet, 0), 64);
  EXPECT_EQ(engine.takeDetail(4), 0x2u | 0x2000u);
  EXPECT_EQ(engine.api.SetItemCollectedData(6, nullptr, 0), SMD_ERR_ARGUMENT);
}

TEST_F(Engine, FileWriteAccumulatesWithoutSubFlags) {
  uint32_t tasks = 0, details = 0;
  int32_t v = 5;
  EXPECT_EQ(engine.api.SetItemDataForFile(1, 4, 0, &v, engine.item(SMD_UID_GameFxType), 1, 0,
                                          &tasks, &details),
            1);
  // A file write hands its bits back through tasks and details instead of raising detail flags in
  // the engine, so takeDetail finds 0. Task flag 4 keeps task 5 out of the item's own dirty word,
  // 0x150, while tasks still reports the full 0x170.
  EXPECT_EQ(tasks, 0x170u);
  EXPECT_EQ(details, 0x400000u);
  EXPECT_EQ(engine.takeDetail(4), 0u);
  EXPECT_EQ(engine.takeDirty(SMD_UID_GameFxType, 1), 0x150u);
  // The type's de-esser values are not loaded during a recall.
  EXPECT_EQ(engine.value(SMD_UID_GameDeesserMOnf, 1), 0);
  EXPECT_EQ(engine.api.SetItemDataForFile(1, 4, 0, &v, engine.item(SMD_UID_GameFxType),
                                          SMD_ALL_CHANNELS, 0, &tasks, &details),
            SMD_ERR);
}

// Each file write raises block dirty flags from its own bits: an earlier unmarked
// microphone EQ value must not make a later SE write raise DirtyFlagMic.
TEST_F(Engine, FileWritesRaiseBlockFlagsFromTheirOwnBits) {
  // Both writes share these accumulators, and the EQ write has to come first: the test shows that
  // the SE write does not act on what the earlier one left behind.
  uint32_t tasks = 0, details = 0;
  int32_t gain = 200;
  ASSERT_EQ(engine.api.SetItemDataForFile(1, 4, 0, &gain, engine.item(SMD_UID_MicEqV21G), 0, 0,
                                          &tasks, &details),
            1);
  EXPECT_EQ(engine.value(SMD_UID_DirtyFlagMic), 0);
  int32_t level = 2;
  ASSERT_EQ(engine.api.SetItemDataForFile(1, 4, 0, &level, engine.item(SMD_UID_SeLevel), 0, 0,
                                          &tasks, &details),
            1);
  EXPECT_EQ(engine.value(SMD_UID_DirtyFlagMicFx), 1);
  EXPECT_EQ(engine.value(SMD_UID_DirtyFlagMic), 0);
  EXPECT_EQ(details & 0x2, 0u);
  EXPECT_EQ(details & 0x4, 0x4u);
}

TEST(EngineModel, ReadsRefuseOtherSizesAndKinds) {
  std::array<uint8_t, SMD_MIXER_SIZE> image{};
  CsmdModel model(smd_DataSet_QK10, image.data(), SMD_MIXER_SIZE, 0);
  // The bytes FE FF form 0xFFFE in little-endian order: -2 as a signed item and 65534 as an
  // unsigned one. The unsigned range ends at 100, so the last read also shows that reading does
  // not clamp.
  image[0] = 0xFE;
  image[1] = 0xFF;
  int32_t v = 0;
  EXPECT_EQ(model.ReadAt(synthetic(SMD_KIND_UNSIGNED, 3, 0, 1), 0, &v), SMD_ERR_STORAGE);
  EXPECT_EQ(model.ReadAt(synthetic(SMD_KIND_BITPATTERN, 1, 0, 1), 0, &v), SMD_ERR);
  EXPECT_EQ(model.ReadAt(synthetic(SMD_KIND_SIGNED, 2, -100, 100), 0, &v), 0);
  EXPECT_EQ(v, -2);
  EXPECT_EQ(model.ReadAt(synthetic(SMD_KIND_UNSIGNED, 2, 0, 100), 0, &v), 0);
  EXPECT_EQ(v, 0xFFFE);
  // An engine over a shorter image refuses items beyond it.
  CsmdModel small(smd_DataSet_QK10, image.data(), 1846, 0);
  // The array behind small has its full size; the length of 1846 given to the model is what
  // decides. Locate accepts an item inside that length and refuses the backup item beyond it.
  uint32_t offset = 0;
  EXPECT_EQ(small.Locate(small.Item(SMD_UID_StreamingMicLink), 0, 0, &offset), 0);
  EXPECT_EQ(small.Locate(small.Item(SMD_UID_MicGateOnf_ForBackup), 0, 0, &offset), SMD_ERR_STORAGE);
}

TEST(EngineLib, Helpers) {
  uint8_t a[4] = {1, 2, 3, 4};
  uint8_t b[4] = {1, 2, 3, 4};
  EXPECT_EQ(CsmdLib::MemCmpCpy(1, a, b, 4), 0);
  b[3] = 9;
  // MemNcmp answers 1 for equal and 0 for different, the reverse of memcmp, whereas StrNcmp below
  // answers 0 for equal text as strncmp does.
  EXPECT_EQ(CsmdLib::MemNcmp(a, b, 4), 0);
  EXPECT_EQ(CsmdLib::MemCmpCpy(0, a, b, 4), 0);
  EXPECT_EQ(a[3], 9);
  EXPECT_EQ(CsmdLib::MemNcmp(a, b, 4), 1);
  EXPECT_EQ(CsmdLib::StrNcmp("Music", "Music box", 5), 0);
  EXPECT_NE(CsmdLib::StrNcmp("Musik", "Music", 5), 0);
  // Comparison ends at the zero byte, so the differing fourth characters do not count.
  EXPECT_EQ(CsmdLib::StrNcmp("ab\0x", "ab\0y", 4), 0);
  char text[8] = "xxxxxxx";
  CsmdLib::StrNcpy(text, "ab", 8);
  EXPECT_STREQ(text, "ab");
  // StrNcpy stops after the terminator and leaves the rest of the buffer alone, whereas the
  // standard strncpy would fill it with zeros.
  EXPECT_EQ(text[3], 'x');
  EXPECT_EQ(CsmdLib::PrmClip(200, 0, 127), 127);
  EXPECT_EQ(CsmdLib::PrmClip(-3, 0, 127), 0);
  uint8_t bits[4] = {};
  // Bit 9 is bit 1 of byte 1, hence 0x2. With a first argument of 1 the call writes the second
  // argument and answers whether the bit changed, so repeating it gives 0. With 0 it reports the
  // bit and leaves it set, which the following clear confirms by answering 1. Four bytes hold bits
  // 0 to 31, so bit 32 is turned down with 0.
  EXPECT_EQ(CsmdLib::SetBitPtn(1, 1, 9, 4, bits), 1);
  EXPECT_EQ(bits[1], 0x2);
  EXPECT_EQ(CsmdLib::SetBitPtn(1, 1, 9, 4, bits), 0);
  EXPECT_EQ(CsmdLib::SetBitPtn(0, 0, 9, 4, bits), 1);
  EXPECT_EQ(CsmdLib::SetBitPtn(1, 0, 9, 4, bits), 1);
  EXPECT_EQ(CsmdLib::SetBitPtn(1, 1, 32, 4, bits), 0);
}

}  // namespace

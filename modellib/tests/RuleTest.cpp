// Linked-parameter rules, swept over their inputs.

#include <ModelLib/SmdRuleTables.h>
#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace {

// Sets controlling parameters and checks which linked parameters the rules change, and to what.
// Most tests go through the engine, where setting an item to a new value runs its rule, and then
// read back the linked values and the dirty and detail flags. Inputs that must reach a rule
// unfiltered go through callRule() on a model over a local image. Because setting an unchanged
// value runs no rule, the tests take care that each step is a real change. Flags gather until they
// are taken, so they are cleared before a check that depends on a single step.
class Rules : public testing::Test {
 protected:
  void SetUp() override { engine.clearFlags(); }
  TestEngine engine{smd_DataSet_QK10};
};

// Calls a rule directly, with values the items' ranges would not let through.
int32_t callRule(T_SMD_RULE rule, CsmdModel& model, uint16_t uid, int32_t newValue,
                 uint16_t channel = 0, bool fromFile = false) {
  // The argument is filled by position, so the order here must follow the fields of
  // T_SMD_RELATION_ARG.
  const T_SMD_RELATION_ARG arg{1, 0, model.Item(uid), 0, newValue, channel, 0, fromFile, &model};
  // The task and detail bits are dropped; a caller sees the rule's return value and whatever it
  // wrote into the model's image.
  uint32_t tasks = 0, details = 0;
  return rule(arg, &tasks, &details);
}

// A level control that sets one threshold: fixed points, then a sweep of the
// whole level range that must move the threshold one way and keep it in range.
struct LevelRuleCase {
  const char* what;
  uint16_t level;
  uint16_t threshold;
  std::vector<std::pair<int32_t, int32_t>> points;
  // 1 where the threshold rises with the level, -1 where it falls.
  int direction;
};

class LevelRule : public testing::TestWithParam<LevelRuleCase> {};

TEST_P(LevelRule, SetsTheThreshold) {
  const LevelRuleCase& c = GetParam();
  // This suite does not derive from Rules, so it needs an engine of its own, cleared the same way.
  TestEngine engine(smd_DataSet_QK10);
  engine.clearFlags();
  for (auto [level, threshold] : c.points) {
    engine.set(c.level, level);
    EXPECT_EQ(engine.value(c.threshold), threshold) << level;
  }
  const T_SMD_ITEM& target = *engine.item(c.threshold);
  // The fixed points end at level 100, so the sweep goes back to 0 to get its first value to
  // compare with.
  engine.set(c.level, 0);
  int32_t previous = engine.value(c.threshold);
  for (int32_t level = 1; level <= 100; ++level) {
    engine.set(c.level, level);
    const int32_t threshold = engine.value(c.threshold);
    // Multiplying by direction lets one check serve both cases: for the limiter, 73 to 65 is -8 *
    // -1 = 8. Equal neighbours pass, as the gate needs, giving 23 at both 49 and 50.
    EXPECT_GE((threshold - previous) * c.direction, 0) << level;
    EXPECT_GE(threshold, target.min);
    EXPECT_LE(threshold, target.max);
    previous = threshold;
  }
  // These flags cover all the sets above. The dirty value must match exactly, while for the detail
  // word only one bit is looked at.
  EXPECT_EQ(engine.takeDirty(c.threshold), 0x130u);
  EXPECT_EQ(engine.takeDetail(4) & 0x100, 0x100u);
}

INSTANTIATE_TEST_SUITE_P(Rules, LevelRule,
                         testing::Values(LevelRuleCase{"Gate",
                                                       SMD_UID_MicGateLevel,
                                                       SMD_UID_MicGateThreshold,
                                                       {{0, 1}, {49, 23}, {50, 23}, {100, 59}},
                                                       1},
                                         LevelRuleCase{"Limiter",
                                                       SMD_UID_MicLimiterLevel,
                                                       SMD_UID_MicLimiterThreshold,
                                                       {{0, 73}, {50, 65}, {75, 55}, {100, 46}},
                                                       -1}),
                         [](const testing::TestParamInfo<LevelRuleCase>& info) {
                           // The name becomes part of the test's name, so it has to be unique and
                           // made of letters and digits only.
                           return std::string(info.param.what);
                         });

TEST_F(Rules, GateLevelAbove100CountsAs100) {
  std::array<uint8_t, SMD_MIXER_SIZE> image{};
  CsmdModel model(smd_DataSet_QK10, image.data(), SMD_MIXER_SIZE, 0);
  // 150 goes straight to the rule, which must limit it by itself; 59 is the threshold the gate
  // case lists for level 100. The image starts as zeros, so the 59 can only come from this call.
  EXPECT_EQ(callRule(smd_SetPrmRelGateLevel, model, SMD_UID_MicGateLevel, 150), 0);
  EXPECT_EQ(image[34], 59);
}

TEST_F(Rules, CompressorLevelSetsThresholdRatioAndGain) {
  struct Point {
    int32_t level, threshold, ratio, gain;
  };
  const Point points[] = {{0, 73, 0, 0}, {50, 52, 14, 50}, {100, 19, 75, 126}};
  for (const Point& p : points) {
    engine.set(SMD_UID_MicCompLevel, p.level);
    EXPECT_EQ(engine.value(SMD_UID_MicCompThreshold), p.threshold) << p.level;
    EXPECT_EQ(engine.value(SMD_UID_MicCompRatio), p.ratio) << p.level;
    EXPECT_EQ(engine.value(SMD_UID_MicCompOutgain), p.gain) << p.level;
  }
  // The default level reproduces the items' defaults.
  const T_SMD_ITEM* threshold = engine.item(SMD_UID_MicCompThreshold);
  const T_SMD_ITEM* ratio = engine.item(SMD_UID_MicCompRatio);
  const T_SMD_ITEM* gain = engine.item(SMD_UID_MicCompOutgain);
  // Level 50 gives 52, 14 and 50 in the points above, the same numbers as the three defaults, so a
  // fresh model already agrees with the rule.
  EXPECT_EQ(engine.item(SMD_UID_MicCompLevel)->def, 50);
  EXPECT_EQ(threshold->def, 52);
  EXPECT_EQ(ratio->def, 14);
  EXPECT_EQ(gain->def, 50);
  for (int32_t level = 0; level <= 100; ++level) {
    engine.set(SMD_UID_MicCompLevel, level);
    // Between levels 0 and 100 the threshold falls from 73 to 19 while ratio and gain rise, so
    // each is checked against the limit it moves towards.
    EXPECT_GE(engine.value(SMD_UID_MicCompThreshold), threshold->min);
    EXPECT_LE(engine.value(SMD_UID_MicCompRatio), ratio->max);
    EXPECT_LE(engine.value(SMD_UID_MicCompOutgain), gain->max);
  }
}

TEST_F(Rules, SeLevelSetsDbLevel) {
  // No level follows itself, so the second and third sets are sure to run the rule. The expected
  // values are 59, 47 and 53.
  for (int32_t level : {2, 0, 1}) {
    engine.set(SMD_UID_SeLevel, level);
    EXPECT_EQ(engine.value(SMD_UID_SeDbLevel), 47 + 6 * level);
  }
  EXPECT_EQ(engine.takeDetail(4) & 0x20000, 0x20000u);
  std::array<uint8_t, SMD_MIXER_SIZE> image{};
  CsmdModel model(smd_DataSet_QK10, image.data(), SMD_MIXER_SIZE, 0);
  // The levels end at 2, so the rule itself must refuse 3.
  EXPECT_EQ(callRule(smd_SetPrmRelSeLevel, model, SMD_UID_SeLevel, 3), SMD_ERR);
}

TEST_F(Rules, EchoTimeSetsItsTriple) {
  struct Triple {
    int32_t delay, feedback, revTime;
  };
  // Indexed by the echo time setting, 0 to 2.
  const Triple triples[] = {{1800, 88, 20}, {2400, 94, 25}, {3000, 99, 25}};
  for (int32_t time : {2, 0, 1}) {
    engine.set(SMD_UID_EchoTime, time);
    EXPECT_EQ(engine.value(SMD_UID_EchoDelayTime), triples[time].delay);
    EXPECT_EQ(engine.value(SMD_UID_EchoFeedback), triples[time].feedback);
    EXPECT_EQ(engine.value(SMD_UID_EchoRevTime), triples[time].revTime);
  }
  std::array<uint8_t, SMD_MIXER_SIZE> image{};
  CsmdModel model(smd_DataSet_QK10, image.data(), SMD_MIXER_SIZE, 0);
  EXPECT_EQ(callRule(smd_SetPrmRelEchoTime, model, SMD_UID_EchoTime, 3), SMD_ERR);
}

TEST_F(Rules, BinauralReverbTypesLoadTheirRows) {
  struct Table {
    uint16_t typeUid;
    const T_SMD_RULE_TABLE& table;
    uint16_t firstUid;
  };
  const Table tables[] = {
      {SMD_UID_BinauralVRevType, smd_VoiceBinrRevTypeTable, SMD_UID_BinauralVRevLevel},
      {SMD_UID_BinauralGRevType, smd_GameBinrRevTypeTable, SMD_UID_BinauralGRevLevel}};
  for (const Table& t : tables) {
    // The rows are written to consecutive items from firstUid on, so both the first item and the
    // row length must fit the item numbering.
    EXPECT_EQ(t.table.firstUid, t.firstUid);
    EXPECT_EQ(t.table.itemCount, 17);
    for (uint16_t slot = 0; slot < 3; ++slot) {
      // The order goes through all five types without repeating one, also when the inner loop ends
      // on 2 and the next slot starts on 4.
      for (int32_t type : {4, 0, 3, 1, 2}) {
        engine.set(t.typeUid, type, slot);
        for (uint16_t i = 0; i < 17; ++i) {
          // The expected value comes from the same table the rule reads, so this proves the
          // copying but not the table's content; the fixed numbers further down do that.
          EXPECT_EQ(engine.value(uint16_t(t.firstUid + i), slot), t.table.values[type][i]);
        }
      }
    }
  }
  // Spot values of the rows as the mixer defines them.
  engine.set(SMD_UID_BinauralVRevType, 2, 1);
  EXPECT_EQ(engine.value(SMD_UID_BinauralVRevLevel, 1), 67);
  EXPECT_EQ(engine.value(SMD_UID_BinauralVRevErFeedbackLevel, 1), 64);
  engine.set(SMD_UID_BinauralGRevType, 1, 0);
  EXPECT_EQ(engine.value(SMD_UID_BinauralGRevRevTime, 0), 5);
  EXPECT_EQ(engine.value(SMD_UID_BinauralGRevRevLpf, 0), 47);
  std::array<uint8_t, SMD_MIXER_SIZE> image{};
  CsmdModel model(smd_DataSet_QK10, image.data(), SMD_MIXER_SIZE, 0);
  // Type 5 is one past the last of the five rows. In the next call the type is good but channel 3
  // is not, as the slots are 0 to 2.
  EXPECT_EQ(callRule(smd_SetPrmRelVoiceBinrRevType, model, SMD_UID_BinauralVRevType, 5), SMD_ERR);
  EXPECT_EQ(callRule(smd_SetPrmRelGameBinrRevType, model, SMD_UID_BinauralGRevType, 1, 3), SMD_ERR);
}

TEST_F(Rules, GameEffectTypesLoadTheirRows) {
  EXPECT_EQ(smd_GameFxTable.firstUid, SMD_UID_GameDeesserMOnf);
  EXPECT_EQ(smd_GameFxTable.itemCount, 54);
  for (int32_t type = 0; type < 7; ++type) {
    // Going to another type first makes the next set a change: type 0 comes after 6, the others
    // after the type just below.
    engine.set(SMD_UID_GameFxType, type == 0 ? 6 : type - 1, 2);
    ASSERT_EQ(engine.set(SMD_UID_GameFxType, type, 2), 1);
    for (uint16_t i = 0; i < 54; ++i) {
      EXPECT_EQ(engine.value(uint16_t(SMD_UID_GameDeesserMOnf + i), 2),
                smd_GameFxTable.values[type][i]);
    }
  }
  engine.set(SMD_UID_GameFxType, 0, 1);
  // Drops the flag left by loading type 0, so the check below sees only what the change to type 3
  // marks.
  engine.takeDirty(SMD_UID_GameEqMHiGain, 1);
  engine.set(SMD_UID_GameFxType, 3, 1);
  EXPECT_EQ(engine.value(SMD_UID_GameEqMHiGain, 1), 120);
  EXPECT_EQ(engine.value(SMD_UID_GameEqSMhQual, 1), 7);
  EXPECT_EQ(engine.value(SMD_UID_GameDeesserMOnf, 1), 0);
  EXPECT_EQ(engine.takeDirty(SMD_UID_GameEqMHiGain, 1), 0x130u);
  // Types 7 to 100 are stored but the rule refuses them.
  engine.set(SMD_UID_GameDeesserMOnf, 1, 1);
  EXPECT_EQ(engine.set(SMD_UID_GameFxType, 7, 1), SMD_ERR);
  EXPECT_EQ(engine.value(SMD_UID_GameFxType, 1), 7);
  EXPECT_EQ(engine.value(SMD_UID_GameDeesserMOnf, 1), 1);
}

TEST_F(Rules, PresetVoiceSwitchesExcludeEachOther) {
  engine.set(SMD_UID_PresetVoiceOnf1, 1);
  // Without this, the flag from switching the first voice on would mix with the one from its being
  // switched off by the rule.
  engine.clearFlags();
  engine.set(SMD_UID_PresetVoiceOnf2, 1);
  EXPECT_EQ(engine.value(SMD_UID_PresetVoiceOnf1), 0);
  EXPECT_EQ(engine.takeDirty(SMD_UID_PresetVoiceOnf1), 0x530u);
  EXPECT_EQ(engine.takeDetail(4), 0x4u);
  // Switching one off does not bring the other back. The dirty value was taken above, so 0 shows
  // the first switch was not written again.
  engine.set(SMD_UID_PresetVoiceOnf2, 0);
  EXPECT_EQ(engine.value(SMD_UID_PresetVoiceOnf1), 0);
  EXPECT_EQ(engine.takeDirty(SMD_UID_PresetVoiceOnf1), 0u);
}

TEST_F(Rules, GameEffectSwitchesExcludeEachOther) {
  engine.set(SMD_UID_GameEffectOnfa, 1);
  // b was never on and must stay off; the next step then shows that turning b on clears c.
  engine.set(SMD_UID_GameEffectOnfc, 1);
  EXPECT_EQ(engine.value(SMD_UID_GameEffectOnfa), 0);
  EXPECT_EQ(engine.value(SMD_UID_GameEffectOnfb), 0);
  engine.set(SMD_UID_GameEffectOnfb, 1);
  EXPECT_EQ(engine.value(SMD_UID_GameEffectOnfc), 0);
  EXPECT_EQ(engine.value(SMD_UID_GameEffectOnfb), 1);
}

TEST_F(Rules, MicEffectButtonFunctionsTurnSwitchesOff) {
  struct Case {
    uint16_t button;
    int32_t from, to;
    uint16_t target;
    bool off;
  };
  // In these cases the value the button leaves decides what goes off: leaving 1 turns SeOnf off,
  // leaving 0 turns off the preset voice switch for button 2, and leaving 2 touches nothing. Going
  // from 0 to 1 therefore leaves SeOnf on.
  const Case cases[] = {
      {SMD_UID_MicEffectButtonFunc2, 1, 2, SMD_UID_SeOnf, true},
      {SMD_UID_MicEffectButtonFunc2, 0, 1, SMD_UID_PresetVoiceOnf2, true},
      {SMD_UID_MicEffectButtonFunc2, 2, 0, SMD_UID_SeOnf, false},
      {SMD_UID_MicEffectButtonFunc1, 1, 0, SMD_UID_SeOnf, true},
      {SMD_UID_MicEffectButtonFunc1, 0, 1, SMD_UID_SeOnf, false},
      {SMD_UID_MicEffectButtonFunc3, 2, 0, SMD_UID_SeOnf, false},
  };
  for (const Case& c : cases) {
    // The order matters: the button takes its old value before the target goes on, so only the
    // second button change can switch the target off.
    engine.set(c.button, c.from);
    engine.set(c.target, 1);
    engine.set(c.button, c.to);
    EXPECT_EQ(engine.value(c.target), c.off ? 0 : 1) << c.button << " " << c.from << "->" << c.to;
    // Several cases share a target, so it is put back to off for the next one.
    engine.set(c.target, 0);
  }
}

TEST_F(Rules, MonitorLevelsFollowWhileLinked) {
  struct Pair {
    uint16_t monitor, link, streaming;
  };
  const Pair pairs[] = {
      {SMD_UID_MonitorVoiceLevel, SMD_UID_StreamingVoiceLink, SMD_UID_StreamingVoiceLevel},
      {SMD_UID_MonitorGameLevel, SMD_UID_StreamingGameLink, SMD_UID_StreamingGameLevel},
      {SMD_UID_MicMonitorLevelKnob, SMD_UID_StreamingMicLink, SMD_UID_StreamingMicLevel}};
  for (const Pair& p : pairs) {
    // The two levels differ before the link goes on, so the 90 can only come from the link's own
    // rule, not from a monitor change.
    engine.set(p.monitor, 90);
    engine.set(p.streaming, 10);
    engine.takeDetail(4);
    engine.set(p.link, 1);
    EXPECT_EQ(engine.value(p.streaming), 90) << p.link;
    EXPECT_EQ(engine.takeDetail(4) & 0x400, 0x400u);
    engine.set(p.monitor, 70);
    EXPECT_EQ(engine.value(p.streaming), 70);
    engine.set(p.link, 0);
    // Once the link is off, the streaming level keeps its last linked value of 70 while the
    // monitor level moves to 30.
    engine.set(p.monitor, 30);
    EXPECT_EQ(engine.value(p.streaming), 70);
  }
}

// A backup link item changes nothing, even where the working pair would follow: the
// working link is on and its levels differ (set behind the rules' back).
TEST_F(Rules, BackupLinkItemChangesNoLevel) {
  engine.image[engine.item(SMD_UID_StreamingVoiceLink)->location] = 1;
  engine.image[engine.item(SMD_UID_MonitorVoiceLevel)->location] = 90;
  engine.image[engine.item(SMD_UID_StreamingVoiceLevel)->location] = 10;
  engine.image[engine.item(SMD_UID_StreamingVoiceLevel_ForBackup)->location] = 20;
  ASSERT_EQ(engine.set(SMD_UID_StreamingVoiceLink_ForBackup, 1), 1);
  EXPECT_EQ(engine.value(SMD_UID_StreamingVoiceLevel), 10);
  EXPECT_EQ(engine.value(SMD_UID_StreamingVoiceLevel_ForBackup), 20);
  // The working link item itself does make the level follow.
  ASSERT_EQ(engine.set(SMD_UID_StreamingVoiceLink, 0), 1);
  ASSERT_EQ(engine.set(SMD_UID_StreamingVoiceLink, 1), 1);
  EXPECT_EQ(engine.value(SMD_UID_StreamingVoiceLevel), 90);
}

TEST_F(Rules, CurrentGameEffectButtonMovesTheSwitch) {
  engine.set(SMD_UID_GameEffectOnfa, 1);
  // The button moves an effect that is on: a goes off and c comes on in its place.
  engine.set(SMD_UID_CurrentGameEffectButton, 2);
  EXPECT_EQ(engine.value(SMD_UID_GameEffectOnfa), 0);
  EXPECT_EQ(engine.value(SMD_UID_GameEffectOnfc), 1);
  // With all three switches off there is nothing to move, so a new button value must not turn one
  // on.
  engine.set(SMD_UID_GameEffectOnfc, 0);
  engine.set(SMD_UID_CurrentGameEffectButton, 0);
  for (uint16_t uid : {SMD_UID_GameEffectOnfa, SMD_UID_GameEffectOnfb, SMD_UID_GameEffectOnfc}) {
    EXPECT_EQ(engine.value(uid), 0);
  }
}

TEST_F(Rules, StreamingModeAndSameValueRunNoRule) {
  engine.set(SMD_UID_StreamingMode, 1);
  EXPECT_EQ(engine.takeDetail(4), 0x20u);
  // 40 is set by hand and differs from what the rule gives for the current level, so it shows
  // whether the rule ran. The same level again leaves 40 in place; with SMD_FLG_FORCE the rule
  // runs in spite of the equal value and puts 23 back.
  engine.set(SMD_UID_MicGateThreshold, 40);
  engine.set(SMD_UID_MicGateLevel, engine.value(SMD_UID_MicGateLevel));
  EXPECT_EQ(engine.value(SMD_UID_MicGateThreshold), 40);
  engine.set(SMD_UID_MicGateLevel, engine.value(SMD_UID_MicGateLevel), 0,
             SMD_FLG_CLAMP | SMD_FLG_FORCE);
  EXPECT_EQ(engine.value(SMD_UID_MicGateThreshold), 23);
}

}  // namespace

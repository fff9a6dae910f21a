/*
 * Turns the change of one item into the follow-up changes in other items. A rule function receives
 * the changed item with its old and new value, writes the dependent items through the model, marks
 * them, and reports task and detail bits through its two output pointers. A rule that finds
 * nothing to do returns SMD_OK and leaves those outputs as they were. The relation table at the
 * end ties one bit to each rule function, and the streaming link table drives the rule that keeps
 * streaming levels equal to monitor levels.
 */
#include <ModelLib/CsmdModel.h>
#include <ModelLib/SmdRuleTables.h>
#include <ModelLib/SmdRules.h>
#include <ModelLib/SmdUid.h>

#include <algorithm>

namespace {

// The level, type and current-button rules write the working items, also when a
// backup item changed; the button-function and link rules act on working items only.

// A level rule reads the new value's low byte and counts anything above 100 as 100.
int32_t level(const T_SMD_RELATION_ARG& arg) {
  // The mask comes first, so high bits and the sign drop out: 0x132 gives 50, while -1 becomes 255
  // and then 100.
  return std::min(arg.newValue & 0xFF, 100);
}

// Integer division rounding halves up, for non-negative operands.
int32_t roundDiv(int32_t numerator, int32_t denominator) {
  // Adding half the denominator does the rounding: 25 over 50 gives (50 + 50) / 100 = 1, and 24
  // over 50 gives 98 / 100 = 0. The level formulas subtract 50 only in the branch for 50 and
  // above, which keeps the numerator non-negative.
  return (2 * numerator + denominator) / (2 * denominator);
}

// Marks the item even when the value stays the same, so rules that want no needless marks test the
// current value first.
void setAndMark(const T_SMD_RELATION_ARG& arg, uint16_t uid, uint16_t channel, int32_t value) {
  arg.model->PutValue(uid, channel, value);
  arg.model->MarkItem(uid, channel, arg.excluded);
}

// A failed read counts as 0, so a rule that tests a switch for 1 treats an unreadable one as off.
int32_t valueOf(const T_SMD_RELATION_ARG& arg, uint16_t uid, uint16_t channel = 0) {
  int32_t value = 0;
  return arg.model->GetValue(uid, channel, &value) < 0 ? 0 : value;
}

void setBits(uint32_t* tasks, uint32_t* details, uint32_t taskBits, uint32_t detailBits) {
  *tasks = taskBits;
  *details = detailBits;
}

// Turns off every switch of the group other than the changed one.
bool exclusiveOff(const T_SMD_RELATION_ARG& arg, const uint16_t* group, size_t count) {
  // Only switching on affects the others; switching a member off may leave the whole group off.
  if ((arg.newValue & 0xFF) != 1) return false;
  bool changed = false;
  for (size_t i = 0; i < count; ++i) {
    // Switches that are already off are skipped, so the result is true only if something was
    // really turned off.
    if (group[i] != arg.item->uid && valueOf(arg, group[i]) == 1) {
      setAndMark(arg, group[i], 0, 0);
      changed = true;
    }
  }
  return changed;
}

// Loads row `type` of a value table into the working slot, marking each item.
int32_t loadRow(const T_SMD_RELATION_ARG& arg, const T_SMD_RULE_TABLE& table) {
  const int32_t loaded = arg.model->LoadRow(table, arg.newValue & 0xFF, arg.channel, false);
  // Leaves before the marking loop, so a failed load marks no items.
  if (loaded < 0) return loaded;
  for (uint16_t i = 0; i < table.itemCount; ++i) {
    // The row's items must have consecutive uids, because they are counted up from firstUid.
    arg.model->MarkItem(uint16_t(table.firstUid + i), arg.channel, arg.excluded);
  }
  return SMD_OK;
}

}  // namespace

int32_t smd_SetPrmRelGateLevel(const T_SMD_RELATION_ARG& arg, uint32_t* tasks, uint32_t* details) {
  const int32_t v = level(arg);
  // Two straight lines that meet at the middle: 0 gives 1, 49 gives 22 + 1 = 23, 50 gives 0 + 23 =
  // 23 and 100 gives 36 + 23 = 59.
  const int32_t threshold = v < 50 ? roundDiv(22 * v, 50) + 1 : roundDiv(36 * (v - 50), 50) + 23;
  setAndMark(arg, SMD_UID_MicGateThreshold, 0, threshold);
  setBits(tasks, details, SMD_TASKS_BLOCK, SMD_DETAIL_MIC);
  return SMD_OK;
}

int32_t smd_SetPrmRelCompLevel(const T_SMD_RELATION_ARG& arg, uint32_t* tasks, uint32_t* details) {
  static constexpr int32_t bCompLevelRatioTable[12] = {0, 2, 6, 10, 14, 20, 30, 40, 50, 60, 70, 75};
  const int32_t v = level(arg);
  // Bends the level into a 0 to 100 strength that feeds all three compressor values. The lower
  // half climbs more slowly: 25 gives 20, 50 gives 40 and 100 gives 100.
  const int32_t s = v < 50 ? 4 * v / 5 : 6 * (v - 50) / 5 + 40;
  // The threshold falls as the strength grows: 73 at 0, 73 - 21 = 52 at 40 and 19 at 100.
  setAndMark(arg, SMD_UID_MicCompThreshold, 0, 73 - 54 * s / 100);
  // Strength 40 picks entry 4, which is 14. Strength 100 would give index 12, one past the table,
  // so the index is held at 11.
  setAndMark(arg, SMD_UID_MicCompRatio, 0, bCompLevelRatioTable[std::min(12 * s / 100, 11)]);
  setAndMark(arg, SMD_UID_MicCompOutgain, 0, 126 * s / 100);
  setBits(tasks, details, SMD_TASKS_BLOCK, SMD_DETAIL_MIC);
  return SMD_OK;
}

int32_t smd_SetPrmRelLimiterLevel(const T_SMD_RELATION_ARG& arg, uint32_t* tasks,
                                  uint32_t* details) {
  const int32_t v = level(arg);
  // The threshold falls from 73 at level 0 to 65 at 50 and 46 at 100; level 49 already rounds to
  // 73 - 8 = 65, so there is no jump between the branches.
  const int32_t threshold = v < 50 ? 73 - roundDiv(8 * v, 50) : 65 - roundDiv(19 * (v - 50), 50);
  setAndMark(arg, SMD_UID_MicLimiterThreshold, 0, threshold);
  setBits(tasks, details, SMD_TASKS_BLOCK, SMD_DETAIL_MIC);
  return SMD_OK;
}

int32_t smd_SetPrmRelPresetVoiceOnf(const T_SMD_RELATION_ARG& arg, uint32_t* tasks,
                                    uint32_t* details) {
  static constexpr uint16_t group[] = {SMD_UID_PresetVoiceOnf1, SMD_UID_PresetVoiceOnf2};
  // The panel is reported only if the other voice switch was turned off; the changed switch itself
  // is not reported here.
  if (exclusiveOff(arg, group, 2)) setBits(tasks, details, SMD_TASKS_ALL, SMD_DETAIL_MICFX_PANEL);
  return SMD_OK;
}

int32_t smd_SetPrmRelGameFxOnf(const T_SMD_RELATION_ARG& arg, uint32_t* tasks, uint32_t* details) {
  static constexpr uint16_t group[] = {SMD_UID_GameEffectOnfa, SMD_UID_GameEffectOnfb,
                                       SMD_UID_GameEffectOnfc};
  if (exclusiveOff(arg, group, 3)) setBits(tasks, details, SMD_TASKS_ALL, SMD_DETAIL_GAMEFX_PANEL);
  return SMD_OK;
}

int32_t smd_SetPrmRelSeLevel(const T_SMD_RELATION_ARG& arg, uint32_t* tasks, uint32_t* details) {
  const int32_t v = arg.newValue & 0xFF;
  // Refused before any write, so the level item keeps its value.
  if (v > 2) return SMD_ERR;
  // The three accepted choices give 47, 53 and 59.
  setAndMark(arg, SMD_UID_SeDbLevel, 0, 47 + 6 * v);
  setBits(tasks, details, SMD_TASKS_BLOCK, SMD_DETAIL_SE);
  return SMD_OK;
}

int32_t smd_SetPrmRelEchoTime(const T_SMD_RELATION_ARG& arg, uint32_t* tasks, uint32_t* details) {
  struct Echo {
    int32_t delayTime, feedback, revTime;
  };
  static constexpr Echo echoes[3] = {{1800, 88, 20}, {2400, 94, 25}, {3000, 99, 25}};
  const int32_t v = arg.newValue & 0xFF;
  // The masked value cannot be negative, so this one test keeps the index inside the three rows.
  if (v > 2) return SMD_ERR;
  setAndMark(arg, SMD_UID_EchoDelayTime, 0, echoes[v].delayTime);
  setAndMark(arg, SMD_UID_EchoFeedback, 0, echoes[v].feedback);
  setAndMark(arg, SMD_UID_EchoRevTime, 0, echoes[v].revTime);
  setBits(tasks, details, SMD_TASKS_BLOCK, SMD_DETAIL_ECHO);
  return SMD_OK;
}

int32_t smd_SetPrmRelVoiceBinrRevType(const T_SMD_RELATION_ARG& arg, uint32_t* tasks,
                                      uint32_t* details) {
  const int32_t result = loadRow(arg, smd_VoiceBinrRevTypeTable);
  // A failed row load is passed back to the caller without any task bits.
  if (result == SMD_OK) setBits(tasks, details, SMD_TASKS_BLOCK, SMD_DETAIL_BINAURAL);
  return result;
}

int32_t smd_SetPrmRelGameBinrRevType(const T_SMD_RELATION_ARG& arg, uint32_t* tasks,
                                     uint32_t* details) {
  const int32_t result = loadRow(arg, smd_GameBinrRevTypeTable);
  if (result == SMD_OK) setBits(tasks, details, SMD_TASKS_BLOCK, SMD_DETAIL_BINAURAL);
  return result;
}

int32_t smd_SetPrmRelGameFxType(const T_SMD_RELATION_ARG& arg, uint32_t* tasks, uint32_t* details) {
  // A recalled file carries its own de-esser and EQ values.
  if (arg.fromFile) return SMD_OK;
  const int32_t result = loadRow(arg, smd_GameFxTable);
  if (result == SMD_OK) setBits(tasks, details, SMD_TASKS_BLOCK, SMD_DETAIL_GAMEFX);
  return result;
}

int32_t smd_SetPrmRelMicEffectButtonFunc(const T_SMD_RELATION_ARG& arg, uint32_t* tasks,
                                         uint32_t* details) {
  // SMD_NO_ALIAS stands for no switch to turn off.
  uint16_t target = SMD_NO_ALIAS;
  // What matters for button 2 is the function it leaves: leaving 1 targets the SE switch, leaving
  // 0 targets preset voice switch 2. Button 1 counts only when it goes from 1 to 0.
  if (arg.item->uid == SMD_UID_MicEffectButtonFunc2 && arg.oldValue != arg.newValue) {
    if (arg.oldValue == 1) target = SMD_UID_SeOnf;
    if (arg.oldValue == 0) target = SMD_UID_PresetVoiceOnf2;
  } else if (arg.item->uid == SMD_UID_MicEffectButtonFunc1 && arg.oldValue == 1 &&
             arg.newValue == 0) {
    target = SMD_UID_SeOnf;
  }
  // A switch that is already off is neither written, marked nor reported.
  if (target != SMD_NO_ALIAS && valueOf(arg, target) == 1) {
    setAndMark(arg, target, 0, 0);
    setBits(tasks, details, SMD_TASKS_BLOCK, SMD_DETAIL_MICFX_PANEL);
  }
  return SMD_OK;
}

// Has no follow-up changes; it gives bit 0x1000 a callable entry in the relation table.
int32_t smd_SetPrmRelSeOnf(const T_SMD_RELATION_ARG&, uint32_t*, uint32_t*) {
  return SMD_OK;
}

// Each row names the link switch, the streaming level that follows and the monitor level it
// follows, in that order.
const T_SMD_STREAMING_LINK smd_StreamingLinkTbl[SMD_STREAMING_LINKS] = {
    {SMD_UID_StreamingMicLink, SMD_UID_StreamingMicLevel, SMD_UID_MicMonitorLevelKnob},
    {SMD_UID_StreamingVoiceLink, SMD_UID_StreamingVoiceLevel, SMD_UID_MonitorVoiceLevel},
    {SMD_UID_StreamingGameLink, SMD_UID_StreamingGameLevel, SMD_UID_MonitorGameLevel},
};

// Copies the monitor level to the streaming level while the link is on, and returns true only if
// it wrote. It does not mark the item; that is left to the caller. With the link at 1, streaming
// 80 and monitor 20, streaming becomes 20.
bool smd_FollowMonitorLevel(CsmdModel& model, const T_SMD_STREAMING_LINK& link) {
  int32_t on = 0, streaming = 0, monitor = 0;
  if (model.GetValue(link.link, 0, &on) < 0 || model.GetValue(link.streaming, 0, &streaming) < 0 ||
      model.GetValue(link.monitor, 0, &monitor) < 0) {
    return false;
  }
  if (on != 1 || streaming == monitor) return false;
  model.PutValue(link.streaming, 0, monitor);
  return true;
}

int32_t smd_SetPrmRelMonitorLevel(const T_SMD_RELATION_ARG& arg, uint32_t* tasks,
                                  uint32_t* details) {
  for (const T_SMD_STREAMING_LINK& pair : smd_StreamingLinkTbl) {
    // Reacts to the link switch as well as the level, so turning a link on copies the level at
    // once. The values are read from the model, so the changed item must be stored before this
    // rule runs.
    if (arg.item->uid != pair.monitor && arg.item->uid != pair.link) continue;
    if (smd_FollowMonitorLevel(*arg.model, pair)) {
      arg.model->MarkItem(pair.streaming, 0, arg.excluded);
      setBits(tasks, details, SMD_TASKS_BLOCK, SMD_DETAIL_STREAMING);
    }
  }
  return SMD_OK;
}

int32_t smd_SetPrmRelCurrentGameEffectButton(const T_SMD_RELATION_ARG& arg, uint32_t* tasks,
                                             uint32_t* details) {
  static constexpr uint16_t switches[SMD_GAME_SLOTS] = {
      SMD_UID_GameEffectOnfa, SMD_UID_GameEffectOnfb, SMD_UID_GameEffectOnfc};
  const int32_t from = arg.oldValue;
  const int32_t to = arg.newValue;
  // Both values index the switch array, so anything outside the slots ends here, as does a button
  // that did not move.
  if (from < 0 || to < 0 || from >= SMD_GAME_SLOTS || to >= SMD_GAME_SLOTS || from == to)
    return SMD_OK;
  // The on state moves with the button: going from 0 to 2 with the first switch on turns it off
  // and the third on. If the old slot was off, the new slot's switch is left alone.
  if (valueOf(arg, switches[from]) != 1) return SMD_OK;
  setAndMark(arg, switches[from], 0, 0);
  setAndMark(arg, switches[to], 0, 1);
  setBits(tasks, details, SMD_TASKS_BLOCK, SMD_DETAIL_GAMEFX_PANEL);
  return SMD_OK;
}

// The bits are distinct, so one mask can name several rules. The row with 0 and a null function
// marks the end and must stay last.
const T_SMD_RELATION smdRelationTbl[] = {
    {0x1, smd_SetPrmRelGateLevel},
    {0x2, smd_SetPrmRelCompLevel},
    {0x4, smd_SetPrmRelLimiterLevel},
    {0x8, smd_SetPrmRelPresetVoiceOnf},
    {0x10, smd_SetPrmRelGameFxOnf},
    {0x40, smd_SetPrmRelSeLevel},
    {0x80, smd_SetPrmRelEchoTime},
    {0x100, smd_SetPrmRelVoiceBinrRevType},
    {0x200, smd_SetPrmRelGameBinrRevType},
    {0x400, smd_SetPrmRelGameFxType},
    {0x800, smd_SetPrmRelMicEffectButtonFunc},
    {0x1000, smd_SetPrmRelSeOnf},
    {0x2000, smd_SetPrmRelMonitorLevel},
    {0x4000, smd_SetPrmRelCurrentGameEffectButton},
    {0, nullptr},
};

// Holds only the null end row, so there are no special relations.
const T_SMD_SPECIAL_RELATION smdSpecialRelationTbl[] = {{nullptr, nullptr}};

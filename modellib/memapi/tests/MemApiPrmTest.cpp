// Parameter writes and reads through IMemAPI: what reaches the device, what
// the memory keeps, and what is refused before anything is sent.

#include <cstring>
#include <vector>

#include "MemApiFixture.h"

namespace {

// An id inside the table, whose ids run from 0 to 853, that has no item; 854, used below, is past
// the end.
constexpr uint16_t kNoItem = 400;
// As a channel it addresses every channel of an item at once; an item with a single channel
// refuses it.
constexpr uint16_t kAll = 0xFFFF;

class MemApiPrmTest : public MemApiFixture {};

TEST_F(MemApiPrmTest, SetPrm_SendsTheValueAsGivenAndStoresItClampedWithLinkedRules) {
  // On the QK20 the streaming microphone level follows the monitor knob.
  ASSERT_EQ(qk20->SetPrm(SMD_UID_MicMonitorLevelKnob, 0, 200, 0, 0, true), S_OK);
  // Two values change but one command goes out: the linked streaming level is stored without being
  // sent.
  ASSERT_EQ(qk20Handler.sent().size(), 1u);
  const SentCommand& sent = qk20Handler.sent()[0];
  EXPECT_EQ(sent.command, CMD_SET_PRM);
  EXPECT_EQ(sent.prm.id, SMD_UID_MicMonitorLevelKnob);
  EXPECT_EQ(sent.prm.ch, 0);
  EXPECT_EQ(sent.prm.value, 200);
  EXPECT_EQ(sent.prm.flags, 0);
  EXPECT_EQ(value(qk20, SMD_UID_MicMonitorLevelKnob), 127);
  EXPECT_EQ(value(qk20, SMD_UID_StreamingMicLevel), 127);

  // The QK10 starts unlinked: the same write leaves the streaming level alone.
  ASSERT_EQ(qk10->SetPrm(SMD_UID_MicMonitorLevelKnob, 0, 200, 0, 0, true), S_OK);
  EXPECT_EQ(value(qk10, SMD_UID_MicMonitorLevelKnob), 127);
  EXPECT_EQ(value(qk10, SMD_UID_StreamingMicLevel), 0);
}

TEST_F(MemApiPrmTest, SetPrm_RelativeFlagsPassThroughToDeviceAndMemory) {
  // A plain write of 100 would store 100. Ending at 127 shows that the memory applied the flags
  // too, moving up from the held value and clamping the result.
  ASSERT_EQ(qk10->SetPrm(SMD_UID_MonitorHpVolume, 0, 100, 0, 2, true), S_OK);
  EXPECT_EQ(qk10Handler.sent().at(0).prm.flags, 2);
  EXPECT_EQ(qk10Handler.sent().at(0).prm.value, 100);
  EXPECT_EQ(value(qk10, SMD_UID_MonitorHpVolume), 127);
}

TEST_F(MemApiPrmTest, SetPrm_WithoutHandlerStoresWithoutSending) {
  qk10->SetAsyncHandler(nullptr);
  ASSERT_EQ(qk10->SetPrm(SMD_UID_MonitorHpVolume, 0, 60, 0, 0, true), S_OK);
  EXPECT_EQ(value(qk10, SMD_UID_MonitorHpVolume), 60);
  EXPECT_TRUE(qk10Handler.sent().empty());
  // Starts non-null to show that GetAsyncHandler leaves the caller's pointer alone when it answers
  // S_FALSE.
  IAsyncHandler* handler = &qk10Handler;
  EXPECT_EQ(qk10->GetAsyncHandler(handler), S_FALSE);
  EXPECT_EQ(handler, &qk10Handler);
}

struct BadAddress {
  const char* what;
  uint16_t id;
  uint16_t channel;
  uint16_t index;
};

TEST_F(MemApiPrmTest, SetPrm_RefusesBadAddressesBeforeSending) {
  // Each row has one wrong part. The id 854 is the first past the table, and slot 2 is the first
  // past the voice slots 0 and 1.
  const BadAddress cases[] = {
      {"id without an item", kNoItem, 0, 0},
      {"id past the table", 854, 0, 0},
      {"channel on a single item", SMD_UID_MonitorHpVolume, 1, 0},
      {"every channel of a single item", SMD_UID_MonitorHpVolume, kAll, 0},
      {"channel past the preset-voice slots", SMD_UID_PresetVoiceName, 2, 0},
      {"index past a name", SMD_UID_PresetVoiceName, 0, 128},
  };
  for (const BadAddress& c : cases) {
    // SetPrm sends before it stores, so the address has to be checked ahead of the send; a refusal
    // found at the store would come too late.
    EXPECT_EQ(qk10->SetPrm(c.id, c.channel, 1, c.index, 0, true), E_FAIL) << c.what;
    EXPECT_EQ(qk10->SetPrmSync(c.id, c.channel, 1, c.index, 0), E_FAIL) << c.what;
  }
  EXPECT_TRUE(qk10Handler.sent().empty());
}

TEST_F(MemApiPrmTest, SetPrm_EveryChannelOfAStructureItemIsOneCommand) {
  // 9 lies within the item's range, so all three slots hold it unclamped, and the device gets one
  // command for channel 0xFFFF, not one per slot.
  ASSERT_EQ(qk10->SetPrm(SMD_UID_BinauralVPosition, kAll, 9, 0, 0, true), S_OK);
  ASSERT_EQ(qk10Handler.sent().size(), 1u);
  EXPECT_EQ(qk10Handler.sent()[0].prm.ch, kAll);
  for (uint16_t slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(value(qk10, SMD_UID_BinauralVPosition, slot), 9);
  }
}

TEST_F(MemApiPrmTest, SetPrms_StoresAndSendsEachRecordWithItsIndex) {
  // The second record names an id without an item. It is passed over without failing the call, so
  // four records give S_OK and three commands, with indexes 0, 1 and 2 in order.
  const PRM_INFO records[] = {
      {SMD_UID_PresetVoiceName, 1, 0, 'A', 0},
      {kNoItem, 0, 0, 1, 0},
      {SMD_UID_PresetVoiceName, 1, 1, 'B', 0},
      {SMD_UID_PresetVoiceName, 1, 2, 'C', 0},
  };
  ASSERT_EQ(qk10->SetPrms(records, 4), S_OK);
  EXPECT_EQ(value(qk10, SMD_UID_PresetVoiceName, 1, 0), 'A');
  EXPECT_EQ(value(qk10, SMD_UID_PresetVoiceName, 1, 1), 'B');
  EXPECT_EQ(value(qk10, SMD_UID_PresetVoiceName, 1, 2), 'C');
  ASSERT_EQ(qk10Handler.sent().size(), 3u);
  for (uint16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(qk10Handler.sent()[i].prm.index, i);
    EXPECT_EQ(qk10Handler.sent()[i].prm.ch, 1);
  }
  EXPECT_EQ(qk10->SetPrms(nullptr, 1), E_POINTER);
  EXPECT_EQ(qk10->SetPrms(records, 0), S_OK);
}

TEST_F(MemApiPrmTest, SetPrmSync_WritesFirstThenSendsTheValueAsGiven) {
  std::vector<int32_t> storedWhenSent;
  qk10Handler.onSend = [&](const SentCommand&) {
    // Reads the memory at the moment of sending. For the write of 300, SetPrmSync has stored the
    // clamped 127 by then. For the write of 10, SetPrm sends while 127 is still held and stores 10
    // afterwards; if it stored first, the second entry would be 10.
    storedWhenSent.push_back(value(qk10, SMD_UID_MonitorHpVolume));
  };
  ASSERT_EQ(qk10->SetPrmSync(SMD_UID_MonitorHpVolume, 0, 300, 0, 0), S_OK);
  ASSERT_EQ(qk10->SetPrm(SMD_UID_MonitorHpVolume, 0, 10, 0, 0, true), S_OK);
  ASSERT_EQ(qk10Handler.sent().size(), 2u);
  EXPECT_EQ(qk10Handler.sent()[0].prm.value, 300);
  // SetPrmSync sends after its write, SetPrm before.
  EXPECT_EQ(storedWhenSent, (std::vector<int32_t>{127, 127}));
  EXPECT_EQ(value(qk10, SMD_UID_MonitorHpVolume), 10);
}

TEST_F(MemApiPrmTest, SetPrmAllCh_WritesEverySlotAndRefusesSingleItemsUnsent) {
  ASSERT_EQ(qk10->SetPrmAllCh(SMD_UID_BinauralVPosition, 40, true), S_OK);
  ASSERT_EQ(qk10Handler.sent().size(), 1u);
  EXPECT_EQ(qk10Handler.sent()[0].prm.ch, kAll);
  EXPECT_EQ(qk10Handler.sent()[0].prm.value, 40);
  for (uint16_t slot = 0; slot < 3; ++slot) {
    // The command carries 40 as given, while each slot keeps 16, the value it is clamped to.
    EXPECT_EQ(value(qk10, SMD_UID_BinauralVPosition, slot), 16);
  }

  qk10Handler.clear();
  EXPECT_EQ(qk10->SetPrmAllCh(SMD_UID_MonitorHpVolume, 5, true), E_FAIL);
  EXPECT_EQ(qk10->SetPrmAllCh(kNoItem, 5, true), E_FAIL);
  EXPECT_TRUE(qk10Handler.sent().empty());
}

TEST_F(MemApiPrmTest, SetPrmAllBus_NextIdTakesTheFirstIdsClampedValue) {
  // 200 goes out for the first id and is stored as 127; that stored value, not the 200, is then
  // sent and written for the next id.
  ASSERT_EQ(qk10->SetPrmAllBus(SMD_UID_MonitorHpVolume, 0, 200, true), S_OK);
  ASSERT_EQ(qk10Handler.sent().size(), 2u);
  EXPECT_EQ(qk10Handler.sent()[0].prm.id, SMD_UID_MonitorHpVolume);
  EXPECT_EQ(qk10Handler.sent()[0].prm.value, 200);
  EXPECT_EQ(qk10Handler.sent()[1].prm.id, SMD_UID_MonitorHpVolume + 1);
  EXPECT_EQ(qk10Handler.sent()[1].prm.value, 127);
  EXPECT_EQ(value(qk10, SMD_UID_MonitorHpVolume + 1), 127);

  qk10Handler.clear();
  EXPECT_EQ(qk10->SetPrmAllBus(853, 0, 1, true), E_FAIL);
  // The next id has no item: nothing is sent for the first one either.
  EXPECT_EQ(qk10->SetPrmAllBus(374, 0, 1, true), E_FAIL);
  EXPECT_TRUE(qk10Handler.sent().empty());
}

TEST_F(MemApiPrmTest, Descriptors_RangeDefaultChannelsNameAndValidity) {
  int32_t low = -1;
  int32_t high = -1;
  int32_t def = -1;
  EXPECT_EQ(qk10->GetPrmMinMax(SMD_UID_MonitorHpVolume, 0, &low, &high), S_OK);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 127);
  EXPECT_EQ(qk10->GetPrmMinMax(SMD_UID_MonitorHpVolume, 0, nullptr, &high), E_POINTER);
  EXPECT_EQ(qk20->GetPrmDef(SMD_UID_MonitorHpVolume, 0, &def), S_OK);
  EXPECT_EQ(def, 103);
  EXPECT_EQ(qk10->GetPrmDef(kNoItem, 0, &def), E_FAIL);

  uint16_t channels = 0;
  // This call answers 0 for success and 1 for failure instead of S_OK and E_FAIL; GetPrmNameStr
  // does the same.
  EXPECT_EQ(qk10->GetPrmChNum(SMD_UID_BinauralVPosition, channels), 0);
  EXPECT_EQ(channels, 3);
  EXPECT_EQ(qk10->GetPrmChNum(kNoItem, channels), 1);
  EXPECT_EQ(qk10->GetPrmChNum(854, channels), 1);

  char name[8];
  // Filled so that a missing terminator shows: "Monitor" has seven characters, which with the
  // terminator take up exactly the eight bytes.
  std::memset(name, 'x', sizeof name);
  EXPECT_EQ(qk10->GetPrmNameStr(SMD_UID_MonitorHpVolume, 0, name, sizeof name), 0);
  EXPECT_STREQ(name, "Monitor");
  EXPECT_EQ(qk10->GetPrmNameStr(kNoItem, 0, name, sizeof name), 1);

  EXPECT_EQ(qk10->IsPrmValid(SMD_UID_BinauralVPosition, 2), S_OK);
  EXPECT_EQ(qk10->IsPrmValid(SMD_UID_BinauralVPosition, 3), E_FAIL);
  EXPECT_EQ(qk10->IsPrmValid(kNoItem, 0), E_FAIL);
  // The host counts in 32 bits: every byte of its count is written.
  uint32_t count = UINT32_MAX;
  EXPECT_EQ(qk10->CountPrms(&count), S_OK);
  // The count covers all ids from 0 to 853, those without an item, such as 400, included.
  EXPECT_EQ(count, 854);
  int32_t type = -1;
  EXPECT_EQ(qk10->GetPrmType(SMD_UID_MonitorHpVolume, &type), S_OK);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(qk10->GetPrmType(854, &type), 1);
  EXPECT_EQ(qk10->IsNeedUpdate(0, 0), 1);
}

TEST_F(MemApiPrmTest, GetPrm_FailedReadGivesZero) {
  // Starts at 5 so that the 0 can only come from the call, which clears the output even though it
  // fails.
  int32_t out = 5;
  EXPECT_EQ(qk10->GetPrm(SMD_UID_MonitorHpVolume, 1, &out, 0), E_FAIL);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(qk10->GetPrm(SMD_UID_MonitorHpVolume, 0, nullptr, 0), E_FAIL);
}

TEST_F(MemApiPrmTest, GetStringFromValue_RefusesValuesOutsideTheRangeUntouched) {
  char text[16] = "unchanged";
  // 128 is one past the top of 0 to 127. The refusal writes nothing, so the caller's text
  // survives.
  EXPECT_EQ(qk10->GetStringFromValue(SMD_UID_MonitorHpVolume, 0, 128, text, sizeof text), E_FAIL);
  EXPECT_STREQ(text, "unchanged");
  EXPECT_EQ(qk10->GetStringFromValue(SMD_UID_MonitorHpVolume, 0, 1, nullptr, 4), E_POINTER);
  EXPECT_EQ(qk10->GetStringFromValue(SMD_UID_MonitorHpVolume, 0, 64, text, sizeof text), S_OK);
  EXPECT_NE(text[0], '\0');
  // The text for 64 must parse back to 64, so a change to how values are written has to be matched
  // in GetValueFromString.
  int32_t back = -1;
  EXPECT_EQ(qk10->GetValueFromString(SMD_UID_MonitorHpVolume, 0, text, &back), S_OK);
  EXPECT_EQ(back, 64);
  EXPECT_EQ(qk10->GetValueFromString(SMD_UID_MonitorHpVolume, 0, text, nullptr), E_POINTER);
}

TEST_F(MemApiPrmTest, DirtyMark_SetClearedAndReported) {
  // S_OK means dirty and S_FALSE clean. Both count as success for the SUCCEEDED macro, so callers
  // have to compare with S_OK.
  EXPECT_EQ(qk10->IsDirty(), S_FALSE);
  EXPECT_EQ(qk10->setDirty(true), S_OK);
  EXPECT_EQ(qk10->IsDirty(), S_OK);
  EXPECT_EQ(qk10->ClearDirty(), S_OK);
  EXPECT_EQ(qk10->IsDirty(), S_FALSE);
}

}  // namespace

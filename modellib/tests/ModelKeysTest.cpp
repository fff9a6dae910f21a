// The key headers alone, as the controller's containers use them: this binary
// links no part of the model library.

#include <ModelLib/IModelInfo.h>
#include <ModelLib/ModelMeterKeys.h>
#include <ModelLib/SmdParameterKeys.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// The included list is the body of the enum, so the ids are compile-time constants that can index
// kParameterKeys directly.
enum ParameterID {
#include <ModelLib/ParameterIDList.inc>
};

TEST(ModelKeys, ParameterKeysAndIdsShareOneOrder) {
  // Comes first because the ids below are used as array indexes.
  ASSERT_EQ(kParameterKeyCount, PARAM_INDEX_MAX);
  // Samples from the start to the very end: an entry added to one list alone shifts those after
  // it. The last key is shorter than its id, so keys can't be derived from id names.
  EXPECT_STREQ(kParameterKeys[PARAM_MIC_P48V_ONF], "mic_p48v_onf");
  EXPECT_STREQ(kParameterKeys[PARAM_MIC_GATE_THRESHOLD], "mic_gate_thhold");
  EXPECT_STREQ(kParameterKeys[PARAM_DIRTY_FLAG_MIC], "dirty_flag_mic");
  EXPECT_STREQ(kParameterKeys[PARAM_TO_PC_MUTE_STREAMING], "to_pc_mute_streame");
  EXPECT_EQ(PARAM_TO_PC_MUTE_STREAMING, 374);
}

TEST(ModelKeys, MeterKeysAreTheSixGroupsInOrder) {
  const char* keys[] = {"meter_mic_input", "meter_mic_output", "meter_pc_in",
                        "meter_hdmi_in",   "meter_game_mix",   "meter_stream_mix"};
  ASSERT_EQ(kMeterKeyCount, 6);
  for (int i = 0; i < kMeterKeyCount; ++i) EXPECT_STREQ(g_meterids[i].key, keys[i]);
}

TEST(ModelKeys, InterfaceIdIsTheModelInfoId) {
  // Parsed at compile time and compared as a whole.
  constexpr V_GUID kExpected = V_GUID::fromString("8C303FB1-2A00-4A94-81D6-166CE0DFB42E");
  EXPECT_EQ(IModelInfo::kInterfaceID, kExpected);
}

}  // namespace

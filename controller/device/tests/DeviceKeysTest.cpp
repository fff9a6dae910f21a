/*
 * Pins the key tables to their positions, because code reaches a key by its index and a shifted
 * entry would silently name another item. Samples from the tables, their null terminators and a
 * search for repeated keys together catch an inserted, lost or doubled entry.
 */
#include <DeviceKeys.h>
#include <ModelLib/SmdParameterKeys.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(DeviceKeys, ParameterKeysAreTheModelLibrarysInItsOrder) {
  // Compares the text, not the pointers, since the two tables may hold separate copies.
  for (int i = 0; i < PRM_INDEX_MAX; ++i) EXPECT_STREQ(g_prmKeys[size_t(i)], kParameterKeys[i]);
  EXPECT_EQ(g_prmKeys[PRM_INDEX_MAX], nullptr);
  EXPECT_STREQ(g_prmKeys[0], "mic_p48v_onf");
  EXPECT_STREQ(g_prmKeys[3], "mic_gate_level");
}

TEST(DeviceKeys, TablesHoldTheirKeysAndTerminators) {
  EXPECT_STREQ(g_meterKeys[0], "meter_mic_input");
  EXPECT_STREQ(g_meterKeys[5], "meter_stream_mix");
  EXPECT_STREQ(g_stringSpecKeys[15], "str_attr_key");
  EXPECT_STREQ(g_numSpecKeys[13], "sys_samplingrate");
  EXPECT_STREQ(g_numSpecKeys[17], "spc_sys_cnt_outmtr");
  EXPECT_STREQ(g_numSpecKeys[34], "sys_meter_rng");
  EXPECT_STREQ(g_numSpecKeys[44], "dgtlpatch_is_anlg");
  EXPECT_EQ(g_numSpecKeys[45], nullptr);
  EXPECT_STREQ(g_statusKeys[16], "ModelIDRequestType");
  EXPECT_EQ(g_statusKeys[17], nullptr);
  EXPECT_STREQ(g_functionKeys[2], "FactoryReset");
}

TEST(DeviceKeys, NoTableRepeatsAKey) {
  // A repeated key leaves the set smaller than the count. The count must stop before the
  // terminator, as a std::string cannot be made from null.
  auto distinct = [](const auto& table, size_t keys) {
    std::set<std::string> seen;
    for (size_t i = 0; i < keys; ++i) seen.insert(table[i]);
    return seen.size() == keys;
  };
  EXPECT_TRUE(distinct(g_prmKeys, PRM_INDEX_MAX));
  EXPECT_TRUE(distinct(g_meterKeys, METER_INDEX_MAX));
  EXPECT_TRUE(distinct(g_stringSpecKeys, STRSPEC_INDEX_MAX));
  EXPECT_TRUE(distinct(g_numSpecKeys, NUMSPEC_INDEX_MAX));
  EXPECT_TRUE(distinct(g_statusKeys, STATUS_INDEX_MAX));
  EXPECT_TRUE(distinct(g_functionKeys, FUNCTION_INDEX_MAX));
}

}  // namespace

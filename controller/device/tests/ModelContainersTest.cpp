/*
 * Loads the containers for parameter ids, meter ids and specifications from the model plug-ins and
 * checks what their lookups answer. The usual path is the same: the plug-in's memory and info
 * interfaces go into a PlugInHardware, a container gets a pointer to it, initialize() loads the
 * data, and lookups then go by key index. Where the models offer no suitable case, a
 * FilteredModelInfo or a class derived from it sits in front of the real info and alters its
 * answers. The last test fills a container by hand, without hardware.
 */
#include <MeterIdContainer.h>
#include <NumSpecContainer.h>
#include <PrmIdContainer.h>
#include <SpecFunctions.h>
#include <StrSpecContainer.h>

#include <cstring>
#include <utility>

#include "FilteredModelInfo.h"
#include "ModelFixture.h"

namespace {

using ModelContainers = ModelFixture;

// Turns a key into its index in one of the key tables, so tests need not fix the number. Null
// entries are skipped because strcmp cannot take them, and a key that is not in the table gives
// -1.
int position(const auto& table, const char* key) {
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] && std::strcmp(table[i], key) == 0) return int(i);
  return -1;
}

TEST_P(ModelContainers, EveryParameterKeyResolvesToItsOwnId) {
  // The container is given a pointer to this object, so it is declared first and destroyed last.
  PlugInHardware hardware(mem, info);
  PrmIdContainer ids(&hardware);
  ASSERT_TRUE(ids.initialize());
  for (int i = 0; i < PRM_INDEX_MAX; ++i) {
    unsigned short base = 0, count = 0, channels = 0;
    ASSERT_TRUE(ids.getBase(base, ePRM_INDEX(i))) << g_prmKeys[size_t(i)];
    ASSERT_TRUE(ids.getCount(count, ePRM_INDEX(i)));
    // In these models a parameter's id equals the index of its key, and each key covers one id,
    // which is why offset 1 is refused below.
    EXPECT_EQ(base, i);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(ids.getValue(channels, ePRM_INDEX(i), 0));
    EXPECT_GE(channels, 1);
    EXPECT_FALSE(ids.getValue(channels, ePRM_INDEX(i), 1));
  }
  // The preset-voice and game-effect parameters have one channel per slot.
  unsigned short channels = 0;
  ids.getValue(channels, ePRM_INDEX(position(g_prmKeys, "pre_vic_name")), 0);
  EXPECT_EQ(channels, 2);
  ids.getValue(channels, ePRM_INDEX(position(g_prmKeys, "game_fx_name")), 0);
  EXPECT_EQ(channels, 3);
  ids.getValue(channels, ePRM_INDEX(position(g_prmKeys, "mic_eq_name")), 0);
  EXPECT_EQ(channels, 1);
  ePRM_INDEX index{};
  // Starting at 9 makes the zeros below proof that both outputs were written.
  unsigned short bus = 9, channel = 9;
  EXPECT_TRUE(ids.getPrmIdxByPrmIdCh(index, bus, channel, 3, 0));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(bus, 0);
  EXPECT_EQ(channel, 0);
  // Backup copies (512 and up) belong to no key.
  EXPECT_FALSE(ids.getPrmIdxByPrmIdCh(index, bus, channel, 512, 0));
  // A failed search leaves the index of the last successful one in place.
  EXPECT_EQ(index, 3);
  // Clearing drops the channel counts but keeps the base ids, so getBase still answers afterwards.
  ids.clear();
  EXPECT_FALSE(ids.getValue(channels, ePRM_INDEX(3), 0));
  unsigned short base = 0;
  EXPECT_TRUE(ids.getBase(base, ePRM_INDEX(3)));
}

TEST_P(ModelContainers, MetersResolveToChannelsOfTwoValues) {
  PlugInHardware hardware(mem, info);
  MeterIdContainer meters(&hardware);
  ASSERT_TRUE(meters.initialize());
  struct Expected {
    unsigned short base, channels;
  };
  // Each base follows from the group before it at two values a channel: the group at 4 has 8
  // channels, so the next starts at 4 + 8 * 2 = 20, then come 36 and 52.
  const Expected expected[METER_INDEX_MAX] = {{0, 1}, {2, 1}, {4, 8}, {20, 8}, {36, 8}, {52, 8}};
  for (int i = 0; i < METER_INDEX_MAX; ++i) {
    unsigned short base = 0, count = 0, values = 0;
    ASSERT_TRUE(meters.getBase(base, eMETER_INDEX(i)));
    ASSERT_TRUE(meters.getCount(count, eMETER_INDEX(i)));
    EXPECT_EQ(base, expected[i].base) << g_meterKeys[size_t(i)];
    EXPECT_EQ(count, expected[i].channels);
    // Offsets run from 0 to count - 1; the channel at count is already refused.
    EXPECT_TRUE(meters.getValue(values, eMETER_INDEX(i), count - 1));
    EXPECT_EQ(values, 2);
    EXPECT_FALSE(meters.getValue(values, eMETER_INDEX(i), count));
  }
  meters.clear();
}

TEST_P(ModelContainers, NumericSpecificationsOfTheModelAreCopied) {
  PlugInHardware hardware(mem, info);
  NumSpecContainer specs(&hardware);
  ASSERT_TRUE(specs.initialize());
  const char* missing[] = {"inpt_hs_pad",
                           "inpt_hs_silk",
                           "plybk_is_daw",
                           "spc_sys_cnt_outmtr",
                           "outpt_is_main",
                           "outpt_is_line",
                           "sys_is_aout1_patch_fixed",
                           "inpt_dgtl_cnnctr_id",
                           "outpt_dgtl_cnnctr_id",
                           "linepatch_is_daw",
                           "linepatch_is_dgtl",
                           "dgtlpatch_is_daw",
                           "dgtlpatch_is_anlg"};
  int loaded = 0;
  for (int i = 0; i < NUMSPEC_INDEX_MAX; ++i)
    if (specs.getCount(eNUMSPEC_INDEX(i)) > 0) ++loaded;
  EXPECT_EQ(loaded, 32);
  unsigned short value = 0;
  for (const char* key : missing) {
    const auto index = eNUMSPEC_INDEX(position(g_numSpecKeys, key));
    EXPECT_EQ(specs.getCount(index), 0) << key;
    EXPECT_FALSE(specs.getValue(value, index, 0)) << key;
  }
  EXPECT_EQ(specs.getCount(eNUMSPEC_INDEX(17)), 0);
  const auto rates = eNUMSPEC_INDEX(13);
  ASSERT_EQ(specs.getCount(rates), 6);
  // Six values make 5 the last valid offset. The lines below step over both ends of the offsets
  // and of the key indexes, and each such call has to answer false or 0.
  EXPECT_TRUE(specs.getValue(value, rates, 5));
  EXPECT_EQ(value, 1920);
  EXPECT_FALSE(specs.getValue(value, rates, 6));
  EXPECT_FALSE(specs.getValue(value, rates, -1));
  EXPECT_FALSE(specs.getValue(value, eNUMSPEC_INDEX(-1), 0));
  EXPECT_FALSE(specs.getValue(value, eNUMSPEC_INDEX(NUMSPEC_INDEX_MAX), 0));
  EXPECT_EQ(specs.getCount(eNUMSPEC_INDEX(NUMSPEC_INDEX_MAX)), 0);
  const auto range = eNUMSPEC_INDEX(34);
  ASSERT_EQ(specs.getCount(range), 2);
  EXPECT_TRUE(specs.getValue(value, range, 0));
  // Values are stored as unsigned 16-bit numbers, so a negative one has to be cast back: -1210 is
  // held as 64326.
  EXPECT_EQ(int16_t(value), -1210);
  specs.clear();
  EXPECT_FALSE(specs.getValue(value, rates, 0));
}

TEST_P(ModelContainers, StringSpecificationsPointIntoThePlugIn) {
  PlugInHardware hardware(mem, info);
  StrSpecContainer specs(&hardware);
  ASSERT_TRUE(specs.initialize());
  int loaded = 0;
  for (int i = 0; i < STRSPEC_INDEX_MAX; ++i)
    if (specs.getCount(eSTRSPEC_INDEX(i)) > 0) ++loaded;
  EXPECT_EQ(loaded, 13);
  for (const char* key : {"str_mdlindex_name", "str_outmtr_name", "str_operation_manual"})
    EXPECT_EQ(specs.getCount(eSTRSPEC_INDEX(position(g_stringSpecKeys, key))), 0) << key;
  // The caller receives a pointer to the text and not a copy, so there is nothing to free here.
  // The text is compared before the container is cleared.
  const char* name = nullptr;
  EXPECT_TRUE(specs.getValue(name, eSTRSPEC_INDEX(0), 0));
  EXPECT_STREQ(name, GetParam().name);
  specs.clear();
}

// These functions take the info interface and a key directly, with no container to load first. A
// bad offset, a key without data and a null interface are all answered with false or a size of 0.
TEST_P(ModelContainers, SpecificationFunctionsReadByKey) {
  unsigned short rate = 0;
  EXPECT_TRUE(_getNumSpecData(info, rate, "sys_samplingrate", 1));
  EXPECT_EQ(rate, 480);
  EXPECT_FALSE(_getNumSpecData(info, rate, "sys_samplingrate", 6));
  EXPECT_FALSE(_getNumSpecData(info, rate, "sys_samplingrate", -1));
  EXPECT_EQ(_getNumSpecDataSize(info, "sys_samplingrate"), 6);
  EXPECT_EQ(_getNumSpecDataSize(info, "spc_sys_cnt_outmtr"), 0);
  EXPECT_EQ(_getNumSpecDataSize(nullptr, "sys_samplingrate"), 0);
  const char* text = nullptr;
  EXPECT_TRUE(_getStrSpecData(info, text, "str_mdl_name", 0));
  EXPECT_STREQ(text, GetParam().name);
  EXPECT_FALSE(_getStrSpecData(info, text, "str_operation_manual", 0));
  EXPECT_EQ(_getStrSpecDataSize(info, "str_mdl_name"), 1);
  EXPECT_FALSE(_getStrSpecData(nullptr, text, "str_mdl_name", 0));
}

TEST_P(ModelContainers, KeysTheModelLacksStayUnresolved) {
  // Hides one key of each kind, a parameter, a meter and a numeric specification, and gives
  // "mic_gate_range" two ids starting at 100.
  FilteredModelInfo filtered(info, {"mic_gate_level", "meter_pc_in", "sys_samplingrate"},
                             "mic_gate_range", 100);
  PlugInHardware hardware(mem, &filtered);
  PrmIdContainer ids(&hardware);
  MeterIdContainer meters(&hardware);
  NumSpecContainer specs(&hardware);
  // A missing key does not make loading fail; it only stays unresolved in its container.
  ASSERT_TRUE(ids.initialize());
  ASSERT_TRUE(meters.initialize());
  ASSERT_TRUE(specs.initialize());
  unsigned short base = 0, count = 0, value = 0;
  const auto level = ePRM_INDEX(position(g_prmKeys, "mic_gate_level"));
  // An unresolved key refuses even its base, unlike a key whose container was merely cleared.
  EXPECT_FALSE(ids.getBase(base, level));
  EXPECT_FALSE(ids.getCount(count, level));
  EXPECT_FALSE(ids.getValue(value, level, 0));
  ePRM_INDEX index{};
  unsigned short bus = 0, channel = 0;
  // Its id is nobody's now.
  EXPECT_FALSE(ids.getPrmIdxByPrmIdCh(index, bus, channel, uint16_t(level), 0));
  EXPECT_FALSE(meters.getBase(base, eMETER_INDEX(2)));
  // The meter after the hidden one still resolves, so a gap does not stop the loading.
  EXPECT_TRUE(meters.getBase(base, eMETER_INDEX(3)));
  EXPECT_EQ(specs.getCount(eNUMSPEC_INDEX(13)), 0);

  // A key with the two ids 100 and 101: the earlier key in index order covers them.
  const auto range = ePRM_INDEX(position(g_prmKeys, "mic_gate_range"));
  ASSERT_TRUE(ids.getCount(count, range));
  EXPECT_EQ(count, 2);
  // Key 101 has the id 101 as well, but the search meets "mic_gate_range" first. The bus is the
  // distance from the key's first id, 101 - 100 = 1, and the channel is passed through. Id 102
  // lies past the two ids and goes to its own key with bus 0.
  EXPECT_TRUE(ids.getPrmIdxByPrmIdCh(index, bus, channel, 101, 4));
  EXPECT_EQ(index, range);
  EXPECT_EQ(bus, 1);
  EXPECT_EQ(channel, 4);
  EXPECT_TRUE(ids.getPrmIdxByPrmIdCh(index, bus, channel, 102, 0));
  EXPECT_EQ(index, 102);
  EXPECT_EQ(bus, 0);
  ids.clear();
  meters.clear();
  specs.clear();
}

TEST_P(ModelContainers, IdsTheModelDoesNotHaveGetNoChannels) {
  // 900 and 901 are past the model's last id: its channel count answer is S_FALSE.
  FilteredModelInfo filtered(info, {}, "mic_gate_range", 900);
  PlugInHardware hardware(mem, &filtered);
  PrmIdContainer ids(&hardware);
  ASSERT_TRUE(ids.initialize());
  const auto range = ePRM_INDEX(position(g_prmKeys, "mic_gate_range"));
  unsigned short channels = 7;
  // The key itself is resolved and keeps both its ids, so the lookup succeeds and reports 0
  // channels. The starting value 7 shows that the 0 was written.
  EXPECT_TRUE(ids.getValue(channels, range, 0));
  EXPECT_EQ(channels, 0);
  EXPECT_TRUE(ids.getValue(channels, range, 1));
  EXPECT_EQ(channels, 0);
  ids.clear();
}

TEST_P(ModelContainers, IdsRunningIntoTheUnresolvedMarkStayUnresolved) {
  // The key's two ids: 65533 and 65534 are ids; 65534 and 65535 would reach the mark.
  const auto range = ePRM_INDEX(position(g_prmKeys, "mic_gate_range"));
  // Two ids from 65533 end at 65534, just below the mark 65535. Starting at 65534, the second id
  // would be the mark itself, so the whole key is given up and not only that id.
  for (const auto& [firstId, resolved] : {std::pair{65533, true}, std::pair{65534, false}}) {
    FilteredModelInfo filtered(info, {}, "mic_gate_range", uint16_t(firstId));
    PlugInHardware hardware(mem, &filtered);
    PrmIdContainer ids(&hardware);
    ASSERT_TRUE(ids.initialize());
    unsigned short base = 0;
    EXPECT_EQ(ids.getBase(base, range), resolved) << firstId;
    ePRM_INDEX index{};
    unsigned short bus = 0, channel = 0;
    // In the first round 65534 is the key's second id; in the second it would have been the first,
    // but no key owns it.
    EXPECT_EQ(ids.getPrmIdxByPrmIdCh(index, bus, channel, 65534, 0), resolved) << firstId;
  }
}

// Moves the first meter group's 2 values to start.
class MovedMeterModelInfo : public FilteredModelInfo {
 public:
  MovedMeterModelInfo(IModelInfo* inner, uint16_t start)
      : FilteredModelInfo(inner, {}, "", 0), start_(start) {}
  // The base class answers first, so a refusal is passed on and the count stays as the model gives
  // it. Only the start of group 0 is replaced.
  bool GetMeterData(uint16_t* start, uint16_t* count, uint16_t index) override {
    if (!FilteredModelInfo::GetMeterData(start, count, index)) return false;
    if (index == 0) *start = start_;
    return true;
  }

 private:
  uint16_t start_;
};

TEST_P(ModelContainers, MeterPositionsRunningIntoTheMarkStayUnresolved) {
  for (const auto& [start, resolved] : {std::pair{65533, true}, std::pair{65534, false}}) {
    MovedMeterModelInfo moved(info, uint16_t(start));
    PlugInHardware hardware(mem, &moved);
    MeterIdContainer meters(&hardware);
    ASSERT_TRUE(meters.initialize());
    unsigned short base = 0;
    // Group 0 is one channel of two values, so from 65533 it takes 65533 and 65534 and fits, while
    // from 65534 it would reach 65535. Group 1 resolves in both rounds.
    EXPECT_EQ(meters.getBase(base, eMETER_INDEX(0)), resolved) << start;
    EXPECT_TRUE(meters.getBase(base, eMETER_INDEX(1)));
  }
}

// Answers every specification with a count but without its array.
class ArraylessModelInfo : public FilteredModelInfo {
 public:
  explicit ArraylessModelInfo(IModelInfo* inner) : FilteredModelInfo(inner, {}, "", 0) {}
  // Claims success and two values while giving a null array, so code that went by the answer or
  // the count alone would read through a null pointer.
  bool GetNumSpecData(const uint16_t** values, uint16_t* count, uint16_t) override {
    *values = nullptr;
    *count = 2;
    return true;
  }
  bool GetStrSpecData(const char* const** strings, uint16_t* count, uint16_t) override {
    *strings = nullptr;
    *count = 2;
    return true;
  }
};

TEST_P(ModelContainers, ACountWithoutItsArrayIsNoSpecification) {
  ArraylessModelInfo arrayless(info);
  PlugInHardware hardware(mem, &arrayless);
  // No specification can be used, so nothing is loaded and initialize() answers false.
  EXPECT_FALSE(NumSpecContainer(&hardware).initialize());
  EXPECT_FALSE(StrSpecContainer(&hardware).initialize());
  unsigned short rate = 0;
  const char* name = nullptr;
  EXPECT_FALSE(_getNumSpecData(&arrayless, rate, "sys_samplingrate", 0));
  EXPECT_FALSE(_getStrSpecData(&arrayless, name, "str_mdl_name", 0));
  // The size is 0 and not the claimed 2, which keeps a caller from looping over values that cannot
  // be read.
  EXPECT_EQ(_getNumSpecDataSize(&arrayless, "sys_samplingrate"), 0);
  EXPECT_EQ(_getStrSpecDataSize(&arrayless, "str_mdl_name"), 0);
}

TEST_P(ModelContainers, LoadingNeedsThePlugInsInterfaces) {
  // Each of these lacks one of the two interfaces. The parameter container fails with either of
  // them, so it needs both.
  PlugInHardware noInfo(mem, nullptr);
  PlugInHardware noMem(nullptr, info);
  EXPECT_FALSE(PrmIdContainer(&noInfo).initialize());
  EXPECT_FALSE(PrmIdContainer(&noMem).initialize());
  EXPECT_FALSE(MeterIdContainer(&noMem).initialize());
  EXPECT_FALSE(NumSpecContainer(&noInfo).initialize());
  EXPECT_FALSE(StrSpecContainer(nullptr).initialize());
  // Hides the numeric keys up to the last entry of the table. A single missing key is tolerated,
  // as shown above, but a container that finds no specification at all reports failure.
  FilteredModelInfo nothing(info, {g_numSpecKeys.begin(), g_numSpecKeys.end() - 1}, "", 0);
  PlugInHardware hardware(mem, &nothing);
  EXPECT_FALSE(NumSpecContainer(&hardware).initialize());
}

INSTANTIATE_TEST_SUITE_P(Models, ModelContainers, testing::ValuesIn(kModels), modelName);

TEST(IdContainer, EntriesAreSetAndCleared) {
  // Null hardware is accepted by the constructor; only initialize() needs it, and the entries here
  // are set by hand.
  PrmIdContainer ids(nullptr);
  unsigned short base = 9;
  // A new container is all zero.
  EXPECT_TRUE(ids.getBase(base, ePRM_INDEX(0)));
  EXPECT_EQ(base, 0);
  const unsigned short channels[] = {2, 1};
  // A count of 2 without an array is refused.
  EXPECT_FALSE(ids.setValues(ePRM_INDEX(1), 2, nullptr));
  EXPECT_TRUE(ids.setEntry(ePRM_INDEX(1), 100, 2, channels));
  EXPECT_FALSE(ids.setEntry(ePRM_INDEX(PRM_INDEX_MAX), 100, 2, channels));
  unsigned short value = 0;
  EXPECT_TRUE(ids.getValue(value, ePRM_INDEX(1), 1));
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(ids.getValue(value, ePRM_INDEX(1), 2));
  EXPECT_FALSE(ids.getValue(value, ePRM_INDEX(1), -1));
  ids.clear();
  unsigned short count = 9;
  // After clear() the entry still answers, with a count of 0 and its old base 100.
  EXPECT_TRUE(ids.getCount(count, ePRM_INDEX(1)));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(ids.getBase(base, ePRM_INDEX(1)));
  EXPECT_EQ(base, 100);
  EXPECT_FALSE(ids.getBase(base, ePRM_INDEX(-1)));
  // 65535 is the mark of a key the model does not know.
  EXPECT_TRUE(ids.setEntry(ePRM_INDEX(2), 65535, 2, channels));
  // The mark is accepted as a base by setEntry; it is the lookups that refuse the key afterwards.
  EXPECT_FALSE(ids.getBase(base, ePRM_INDEX(2)));
  EXPECT_FALSE(ids.getCount(count, ePRM_INDEX(2)));
}

}  // namespace

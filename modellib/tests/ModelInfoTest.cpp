// IModelInfo of one model over its key tables, built once per model.

#include <ModelConfig.h>
#include <ModelLib/ModelInfo.h>
#include <ModelLib/ModelInfoTables.h>
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each test runs on its own ModelInfo, because gtest builds a new fixture object for each one. The
// destructor gives the model up through Release and not delete, so a test has to release whatever
// reference a successful QueryInterface hands it and leave the last one to the fixture.
class ModelInfoTest : public testing::Test {
 protected:
  ~ModelInfoTest() override { object_->Release(); }

  // Must stay declared ahead of info_, which is initialised from it: members are initialised in
  // the order of their declaration.
  ModelInfo* object_ = new ModelInfo(nullptr);
  IModelInfo* info_ = object_;
};

// Put into outputs before a call. A refused call must leave it standing, and a successful one must
// replace it. As a number it is 48879, far above the highest index of these tables (374), so it
// can't pass for a real answer.
constexpr uint16_t kUnwritten = 0xBEEF;

TEST_F(ModelInfoTest, AnswersItsInterfaceAndIUnknownOnly) {
  LPVOID answer = nullptr;
  ASSERT_EQ(info_->QueryInterface(IModelInfo::kInterfaceID.cfBytes(), &answer), S_OK);
  // The cast matters: the caller gets a bare LPVOID and turns it back into an IModelInfo*, so the
  // address has to be that of the interface part of the object.
  EXPECT_EQ(answer, static_cast<IModelInfo*>(object_));
  // Balances the reference taken by the query above. Without it the Release in the fixture's
  // destructor would not be the last one.
  info_->Release();
  ASSERT_EQ(info_->QueryInterface(IID_IUnknown.cfBytes(), &answer), S_OK);
  info_->Release();
  constexpr V_GUID kOther = V_GUID::fromString("1F12DB7C-61F4-497B-9FB6-9ADCD452AF92");
  EXPECT_EQ(info_->QueryInterface(kOther.cfBytes(), &answer), E_NOINTERFACE);
  // The pointer still held the address from the IUnknown query, so null here shows that a refused
  // query clears it and doesn't just leave it alone.
  EXPECT_EQ(answer, nullptr);
}

TEST_F(ModelInfoTest, ServesTheModelsVendorAndProductOnly) {
  EXPECT_EQ(info_->CountProductID(), 1);
  uint16_t vendor = 0, product = 0;
  ASSERT_TRUE(info_->GetProductID(&vendor, &product, 0));
  EXPECT_EQ(vendor, model_config::kUsbVendorId);
  EXPECT_EQ(product, model_config::kUsbProductId);
  // With one entry, 1 is the first index past the end. The index is signed, so -1 needs a case of
  // its own: a check against the count alone would let it through.
  for (int index : {1, -1}) {
    // Filled again in each round, since the successful call above left the real ids in both
    // variables and they would hide a write by the refused call.
    vendor = product = kUnwritten;
    EXPECT_FALSE(info_->GetProductID(&vendor, &product, index)) << index;
    EXPECT_EQ(vendor, kUnwritten);
    EXPECT_EQ(product, kUnwritten);
  }
  // Index 0 is valid, so the null vendor pointer is the sole reason for the refusal.
  EXPECT_FALSE(info_->GetProductID(nullptr, &product, 0));
}

// Every row of parameters.csv: its key names its own uid, one id each.
TEST_F(ModelInfoTest, ParameterKeysAreTheRowsOfTheParameterFile) {
  std::ifstream file(MODEL_DATA_DIR "/parameters.csv");
  ASSERT_TRUE(file) << MODEL_DATA_DIR;
  std::string line;
  // Drops the heading line, which would otherwise be looked up as a key and counted as a row.
  std::getline(file, line);
  int rows = 0;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string uid, key;
    // The first two columns are all that is read: uid, then key. Columns after them may change
    // without touching this test, but these two must keep their places.
    std::getline(fields, uid, ',');
    std::getline(fields, key, ',');
    uint16_t index = kUnwritten, id = kUnwritten, count = kUnwritten;
    // An ASSERT, because the index it yields feeds the GetPrmData call below. After a miss that
    // call would be made with kUnwritten.
    ASSERT_TRUE(info_->GetPrmIndex(&index, key.c_str())) << key;
    EXPECT_EQ(index, std::stoi(uid)) << key;
    ASSERT_TRUE(info_->GetPrmData(&id, &count, index)) << key;
    EXPECT_EQ(id, index) << key;
    EXPECT_EQ(count, 1) << key;
    ++rows;
  }
  // Guards the loop, which would pass without a single check on a file holding just its heading.
  // The same number from CountPrmData shows that the table has no entries beyond the rows of the
  // file.
  EXPECT_EQ(rows, 375);
  EXPECT_EQ(info_->CountPrmData(), 375);
}

// The index counts only when found is true. The rows for keys that must miss carry a 0 that the
// test doesn't read.
struct KeyCase {
  const char* key;
  bool found;
  uint16_t index;
};

// gtest picks this up by argument-dependent lookup when it prints a parameter, so it must stay in
// the namespace of KeyCase. The null key needs its own branch, because streaming a null char
// pointer is undefined.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << '"' << (c.key ? c.key : "null") << '"';
}

class ParameterKey : public ModelInfoTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(ParameterKey, IsFoundByItsWholeCaseSensitiveText) {
  uint16_t index = kUnwritten;
  EXPECT_EQ(info_->GetPrmIndex(&index, GetParam().key), GetParam().found);
  // Checks both outcomes at once: a hit must write the index, and a miss must leave the output as
  // it was, for null as well as for unknown text.
  EXPECT_EQ(index, GetParam().found ? GetParam().index : kUnwritten);
}

// The two hits are the first and last entries, 0 and 374, so a search that starts late or stops
// early fails. The misses differ from the first key by case, by a trailing space and by a lost
// last letter. The last two catch comparisons that stop at the end of the shorter text.
INSTANTIATE_TEST_SUITE_P(Keys, ParameterKey,
                         testing::Values(KeyCase{"mic_p48v_onf", true, 0},
                                         KeyCase{"to_pc_mute_streame", true, 374},
                                         KeyCase{"MIC_P48V_ONF", false, 0},
                                         KeyCase{"mic_p48v_onf ", false, 0},
                                         KeyCase{"mic_p48v_on", false, 0}, KeyCase{"", false, 0},
                                         KeyCase{nullptr, false, 0}));

// The table has 375 entries, so 374 is the last valid index and 375 the first refused one. Testing
// the pair side by side pins the limit exactly.
TEST_F(ModelInfoTest, ParameterDataPastTheLastEntryIsRefused) {
  uint16_t id = kUnwritten, count = kUnwritten;
  ASSERT_TRUE(info_->GetPrmData(&id, &count, 374));
  EXPECT_EQ(id, 374);
  EXPECT_EQ(count, 1);
  // The successful call has just filled both outputs, so they are reset before checking that the
  // refused call writes neither.
  id = count = kUnwritten;
  EXPECT_FALSE(info_->GetPrmData(&id, &count, 375));
  EXPECT_EQ(id, kUnwritten);
  EXPECT_EQ(count, kUnwritten);
}

TEST_F(ModelInfoTest, MetersCoverTheSixtyEightValuesInOrder) {
  const char* keys[] = {"meter_mic_input", "meter_mic_output", "meter_pc_in",
                        "meter_hdmi_in",   "meter_game_mix",   "meter_stream_mix"};
  const uint16_t counts[] = {2, 2, 16, 16, 16, 16};
  ASSERT_EQ(info_->CountMeterData(), 6);
  // Holds where the next group has to start, which is the end of the one before. With the counts
  // above, the starts come out as 0, 2, 4, 20, 36 and 52, so a gap or an overlap between groups
  // shows at once.
  uint16_t next = 0;
  for (uint16_t i = 0; i < 6; ++i) {
    uint16_t index = kUnwritten, start = kUnwritten, count = kUnwritten;
    ASSERT_TRUE(info_->GetMeterIndex(&index, keys[i])) << keys[i];
    EXPECT_EQ(index, i);
    ASSERT_TRUE(info_->GetMeterData(&start, &count, index));
    EXPECT_EQ(start, next) << keys[i];
    EXPECT_EQ(count, counts[i]) << keys[i];
    next = uint16_t(start + count);
  }
  // 2 + 2 + 4 * 16 = 68, the end of the last group and so the size of the whole meter range.
  EXPECT_EQ(next, 68);
  uint16_t start = kUnwritten, count = kUnwritten;
  EXPECT_FALSE(info_->GetMeterData(&start, &count, 6));
  EXPECT_EQ(start, kUnwritten);
}

// Looks a key up and copies its array, so the result doesn't depend on the model's memory. Data is
// asked for only after the index was found. An unknown key and refused data both give an empty
// vector, which can't be told apart from an entry with no values.
std::vector<uint16_t> numSpec(IModelInfo* info, const char* key) {
  uint16_t index = 0, count = 0;
  const uint16_t* values = nullptr;
  if (!info->GetNumSpecIndex(&index, key) || !info->GetNumSpecData(&values, &count, index)) {
    return {};
  }
  return std::vector<uint16_t>(values, values + count);
}

TEST_F(ModelInfoTest, NumericSpecificationsGiveTheirArrays) {
  using V = std::vector<uint16_t>;
  EXPECT_EQ(info_->CountNumSpecData(), 32);
  EXPECT_EQ(numSpec(info_, "sys_samplingrate"), (V{441, 480, 882, 960, 1764, 1920}));
  EXPECT_EQ(numSpec(info_, "spc_sys_cnt_inprt"), (V{2}));
  EXPECT_EQ(numSpec(info_, "plybk_is_fxbs"), (V{0, 0, 1, 1}));
  EXPECT_EQ(numSpec(info_, "inpt_phantom_is_stereo"), (V{1}));
  const V range = numSpec(info_, "sys_meter_rng");
  ASSERT_EQ(range.size(), 2u);
  // The table holds unsigned 16-bit values, so a negative limit is stored in two's complement:
  // 65536 - 1210 = 64326, the number in kNumSpecRows. It has to be cast back to int16_t before
  // use.
  EXPECT_EQ(int16_t(range[0]), -1210);
  EXPECT_EQ(range[1], 8191);
  // This key isn't in the table, so numSpec returns its empty vector.
  EXPECT_EQ(numSpec(info_, "spc_sys_cnt_outmtr"), V{});
  const uint16_t* values = nullptr;
  uint16_t count = kUnwritten;
  EXPECT_FALSE(info_->GetNumSpecData(&values, &count, 32));
  EXPECT_EQ(count, kUnwritten);
}

// One expected entry. Its place in kNumSpecRows is its expected index, so a new row has to go in
// at the place it has in the model's table.
struct NumSpecRow {
  const char* key;
  std::vector<uint16_t> values;
};

// The whole numeric table, in index order; the same in both models.
const NumSpecRow kNumSpecRows[] = {
    {"spc_sys_cnt_inprt", {2}},
    {"spc_sys_cnt_plybkprt", {2}},
    {"spc_sys_cnt_mixbus", {1}},
    {"spc_sys_cnt_fxbus", {1}},
    {"spc_sys_cnt_outprt", {2}},
    {"spc_sys_cnt_headpones", {1}},
    {"inpt_is_anlg", {1, 1}},
    {"inpt_is_dgtl", {0, 0}},
    {"inpt_hs_hpf", {1, 1}},
    {"inpt_hs_phs", {1, 1}},
    {"inpt_hs_hp48v", {1, 1}},
    {"inpt_is_aadm", {1, 1}},
    {"inpt_cnt_fxslot", {2, 2}},
    {"plybk_is_mxbs", {1, 1, 0, 0}},
    {"plybk_is_fxbs", {0, 0, 1, 1}},
    {"plybk_is_aadm", {1, 1, 0, 0}},
    {"outpt_is_anlg", {1, 1}},
    {"outpt_is_dgtl", {0, 0}},
    {"fxbus_cnt_fxslot", {1}},
    {"sys_hs_loopback", {1}},
    {"sys_samplingrate", {441, 480, 882, 960, 1764, 1920}},
    {"inpt_unit_hp48v", {2}},
    {"mixbus_is_stereo", {1}},
    {"fxbus_is_stereo", {1}},
    {"sys_meter_rng", {64326, 8191}},
    {"sys_is_mtrx_full", {0}},
    {"sys_is_mtrx_crosstie", {1}},
    {"sys_is_hp1_patch_fixed", {1}},
    {"mixbus_is_output_fixed", {1}},
    {"plybk_is_streo_fixed", {1}},
    {"plybk_adjust_lvlprm", {1}},
    {"inpt_phantom_is_stereo", {1}},
};

TEST_F(ModelInfoTest, NumericTableHoldsEveryKeyAtItsIndex) {
  // Compared first, because the loop walks the expected rows only and wouldn't notice further
  // entries in the model. As an ASSERT it also stops the test before a shorter table fills the
  // output with failures.
  ASSERT_EQ(std::size(kNumSpecRows), info_->CountNumSpecData());
  for (uint16_t i = 0; i < std::size(kNumSpecRows); ++i) {
    const NumSpecRow& row = kNumSpecRows[i];
    uint16_t index = kUnwritten;
    ASSERT_TRUE(info_->GetNumSpecIndex(&index, row.key)) << row.key;
    EXPECT_EQ(index, i) << row.key;
    EXPECT_EQ(numSpec(info_, row.key), row.values) << row.key;
  }
}

// The counterpart of numSpec for texts. Copying into std::string makes the tests compare
// characters, where the raw pointers would compare addresses. An empty vector again stands for a
// failed lookup or refused data.
std::vector<std::string> strSpec(IModelInfo* info, const char* key) {
  uint16_t index = 0, count = 0;
  const char* const* texts = nullptr;
  if (!info->GetStrSpecIndex(&index, key) || !info->GetStrSpecData(&texts, &count, index)) {
    return {};
  }
  return std::vector<std::string>(texts, texts + count);
}

TEST_F(ModelInfoTest, StringSpecificationsCarryTheModelName) {
  using V = std::vector<std::string>;
  const std::string model = model_config::kModelName;
  std::string lower = model;
  for (char& c : lower) c = char(std::tolower(c));
  // The names below are built from the configuration, so one test serves each model it is compiled
  // for. A maker prefix "xy" and a model "AB1" would give "xy.ab1", and the mutex name
  // "xy.ab1.async".
  const std::string prefix = std::string(model_config::kMakerPrefix) + "." + lower;
  EXPECT_EQ(info_->CountStrSpecData(), 17);
  EXPECT_EQ(strSpec(info_, "str_mdl_name"), V{model});
  EXPECT_EQ(strSpec(info_, "str_mdlseries_name"), V{"QK"});
  EXPECT_EQ(strSpec(info_, "str_mutex_name"), V{prefix + ".async"});
  EXPECT_EQ(strSpec(info_, "str_event_name"), V{prefix + ".event"});
  EXPECT_EQ(strSpec(info_, "str_asyncevnt_name"), V{prefix + ".asyncevt"});
  EXPECT_EQ(strSpec(info_, "str_shrdmm_name"), V{"/" + prefix + ".pid_sh"});
  EXPECT_EQ(strSpec(info_, "str_shardmmmutx_name"), V{"/" + prefix + ".shmutx"});
  // Vectors compare element by element, so the order of the texts is checked along with their
  // wording.
  EXPECT_EQ(strSpec(info_, "str_driver_name"),
            (V{"Velmor Quenhardt USB ASIO", "Quenhardt " + model}));
  EXPECT_EQ(strSpec(info_, "str_inprt_name"), (V{model + " Input 1", model + " Input 2"}));
  EXPECT_EQ(strSpec(info_, "str_plybkprt_name"), (V{model + " Mix L", model + " Mix R"}));
  EXPECT_EQ(strSpec(info_, "str_outprt_name"), (V{"LINE OUTPUT 1", "LINE OUTPUT 2"}));
  // Only the number of texts is checked here. Their wording is compared in
  // StringTableHoldsEveryKeyAtItsIndex.
  EXPECT_EQ(strSpec(info_, "str_insfx_name").size(), 5u);
  EXPECT_EQ(strSpec(info_, "str_revfx_name"), (V{"Halora Hall", "Halora Room", "Halora Plate"}));
}

// The keys in index order, and every text but the model's own names in full.
TEST_F(ModelInfoTest, StringTableHoldsEveryKeyAtItsIndex) {
  using V = std::vector<std::string>;
  // The position in this array is the expected index, from 0 for the model name to 16 for the
  // editor path. The order is part of the check, so don't sort it.
  const char* const keys[] = {"str_mdl_name",         "str_mdlseries_name", "str_mutex_name",
                              "str_event_name",       "str_asyncevnt_name", "str_shrdmm_name",
                              "str_shardmmmutx_name", "str_attr_key",       "str_driver_name",
                              "str_inprt_name",       "str_plybkprt_name",  "str_mxbus_name",
                              "str_outprt_name",      "str_headphns_name",  "str_insfx_name",
                              "str_revfx_name",       "str_editor_path"};
  ASSERT_EQ(std::size(keys), info_->CountStrSpecData());
  for (uint16_t i = 0; i < std::size(keys); ++i) {
    uint16_t index = kUnwritten;
    ASSERT_TRUE(info_->GetStrSpecIndex(&index, keys[i])) << keys[i];
    EXPECT_EQ(index, i) << keys[i];
  }
  EXPECT_EQ(strSpec(info_, "str_mxbus_name"), V{"Mix 1"});
  EXPECT_EQ(strSpec(info_, "str_headphns_name"), V{"HEADPHONES"});
  EXPECT_EQ(strSpec(info_, "str_insfx_name"), (V{"Brisane", "Tarvelle - CLEAN", "Tarvelle - CRUNCH",
                                                 "Tarvelle - LEAD", "Tarvelle - DRIVE"}));
  EXPECT_EQ(strSpec(info_, "str_editor_path"), V{"/Applications/Trivoxa_TK-X.app"});
}

// Checks the form of the key and not its value: 32 hexadecimal digits and 4 dashes make 36
// characters, in groups of 8, 4, 4, 4 and 12.
TEST_F(ModelInfoTest, AttributeKeyIsAnUpperCaseUuidText) {
  const std::vector<std::string> key = strSpec(info_, "str_attr_key");
  ASSERT_EQ(key.size(), 1u);
  // Must stop the test on a mismatch, because the loop reads up to position 35 without a further
  // check.
  ASSERT_EQ(key[0].size(), 36u);
  for (size_t i = 0; i < 36; ++i) {
    const char c = key[0][i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(c, '-') << i;
    } else {
      // Digits a to f in lower case fail on purpose, since a text comparison would treat them as a
      // different key.
      EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << i;
    }
  }
}

TEST_F(ModelInfoTest, StringKeysOutsideTheTableFail) {
  uint16_t index = kUnwritten;
  EXPECT_FALSE(info_->GetStrSpecIndex(&index, "str_outmtr_name"));
  EXPECT_EQ(index, kUnwritten);
  ASSERT_TRUE(info_->GetStrSpecIndex(&index, "str_editor_path"));
  // The last of the 17 entries, which makes 17 the first index GetStrSpecData has to refuse below.
  EXPECT_EQ(index, 16);
  const char* const* texts = nullptr;
  uint16_t count = kUnwritten;
  EXPECT_FALSE(info_->GetStrSpecData(&texts, &count, 17));
  EXPECT_EQ(count, kUnwritten);
}

// Lookup takes the first equal key, so each key finding itself shows none repeats.
TEST_F(ModelInfoTest, EveryKeyOfEveryTableFindsItsOwnEntry) {
  for (uint16_t i = 0; i < info_->CountPrmData(); ++i) {
    uint16_t index = kUnwritten;
    // The key is taken straight from the table the lookup searches. If entries 3 and 9 had the
    // same text, looking up entry 9 would give 3 and the comparison below would fail.
    EXPECT_TRUE(info_->GetPrmIndex(&index, kParameterKeys[i]));
    EXPECT_EQ(index, i);
  }
  // Takes its limit from the table's own constant, where the loop above asks the interface.
  for (uint16_t i = 0; i < kNumSpecCount; ++i) {
    uint16_t index = kUnwritten;
    EXPECT_TRUE(info_->GetNumSpecIndex(&index, g_specs[i].key));
    EXPECT_EQ(index, i) << g_specs[i].key;
  }
  for (uint16_t i = 0; i < kStrSpecCount; ++i) {
    uint16_t index = kUnwritten;
    EXPECT_TRUE(info_->GetStrSpecIndex(&index, g_strings[i].key));
    EXPECT_EQ(index, i) << g_strings[i].key;
  }
}

}  // namespace

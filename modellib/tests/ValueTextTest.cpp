// Parameter value texts of one model, both directions, built once per model.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ValueTextFixture.h"

namespace {

// The key is kept as a string and looked up inside the test body, so an unknown key fails only its
// own case.
struct TextCase {
  const char* key;
  int value;
  const char* text;  // null: no text
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.key << " " << c.value;
}

class ValueToText : public testing::TestWithParam<TextCase> {};

TEST_P(ValueToText, GivesTheTableText) {
  const TextCase& c = GetParam();
  const char* text = prmTable::prmString(parameterId(c.key), c.value);
  // A null in the case means that the value must have no text at all, which is different from an
  // empty text.
  if (c.text == nullptr) {
    EXPECT_EQ(text, nullptr);
  } else {
    // Stops the case here if the lookup found nothing, so the comparison below is only made on a
    // real text.
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.text);
  }
}

// Includes values just outside a range: mic_eq_hi_g has texts up to 360, so 361 and -1 must both
// give null. mic_eq_name has no text for 65 although a number can be read back for it.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ValueToText,
    testing::Values(TextCase{"mic_eq_hi_g", 180, "0.0"}, TextCase{"mic_comp_ratio", 120, "INF"},
                    TextCase{"vic_rev_high", 1, "0.1"}, TextCase{"vic_rev_high", 10, "1.0"},
                    TextCase{"ech_feed", 64, "0"}, TextCase{"vic_fx_rdo_lpf", 60, "Thru"},
                    TextCase{"mic_eq_name", 65, nullptr}, TextCase{"mic_eq_hi_g", 361, nullptr},
                    TextCase{"mic_eq_hi_g", -1, nullptr}, TextCase{"mic_eq_hi_f", 59, nullptr}));

// The texts each table's description gives, including the anchors of the
// interpolated tables.
INSTANTIATE_TEST_SUITE_P(
    TableTexts, ValueToText,
    testing::Values(
        TextCase{"mic_mute_onf", 0, "Off"}, TextCase{"mic_mute_onf", 1, "On"},
        TextCase{"mic_gate_level", 0, "-72"}, TextCase{"mic_gate_level", 1, "-71"},
        TextCase{"mic_gate_level", 2, "-71"}, TextCase{"mic_gate_level", 3, "-70"},
        TextCase{"mic_gate_level", 98, "-1"}, TextCase{"mic_gate_level", 99, "-1"},
        TextCase{"mic_gate_level", 100, "0"}, TextCase{"mic_gate_range", 0, "-INF"},
        TextCase{"mic_gate_range", 1, "-72"}, TextCase{"mic_gate_range", 73, "0"},
        TextCase{"mic_comp_thhold", 19, "-54"}, TextCase{"mic_gate_attack", 57, "0.092"},
        TextCase{"mic_gate_attack", 183, "4.000"}, TextCase{"mic_gate_attack", 283, "80.00"},
        TextCase{"mic_gate_hold", 0, "20"}, TextCase{"mic_gate_hold", 1, "40"},
        TextCase{"mic_gate_hold", 37, "970"}, TextCase{"mic_gate_hold", 38, "1,020"},
        TextCase{"mic_gate_hold", 94, "10,800"}, TextCase{"mic_gate_hold", 146, "106,000"},
        TextCase{"mic_gate_hold", 213, "1,960,000"}, TextCase{"mic_gate_decay", 24, "9.3"},
        TextCase{"mic_gate_decay", 28, "10.0"}, TextCase{"mic_gate_decay", 69, "20.0"},
        TextCase{"mic_gate_decay", 123, "50.0"}, TextCase{"mic_gate_decay", 164, "100.1"},
        TextCase{"mic_gate_decay", 205, "200.3"}, TextCase{"mic_gate_decay", 300, "999.0"},
        TextCase{"mic_comp_ratio", 0, "1.00"}, TextCase{"mic_comp_ratio", 60, "4.00"},
        TextCase{"mic_comp_ratio", 70, "5.00"}, TextCase{"mic_comp_ratio", 80, "7.00"},
        TextCase{"mic_comp_ratio", 85, "9.50"}, TextCase{"mic_comp_ratio", 86, "10.0"},
        TextCase{"mic_comp_ratio", 96, "20.0"}, TextCase{"mic_comp_ratio", 106, "40.0"},
        TextCase{"mic_comp_ratio", 112, "70.0"}, TextCase{"mic_comp_ratio", 113, "80.0"},
        TextCase{"mic_comp_ratio", 114, "90.0"}, TextCase{"mic_comp_ratio", 115, "100"},
        TextCase{"mic_comp_ratio", 119, "500"}, TextCase{"mic_comp_outgain", 0, "0.0"},
        TextCase{"mic_comp_outgain", 180, "18.0"}, TextCase{"mic_eq_md_g", 0, "-18.0"},
        TextCase{"mic_eq_md_g", 360, "18.0"}, TextCase{"mic_eq_md_f", 4, "20.0"},
        TextCase{"mic_eq_md_f", 72, "1000.0"}, TextCase{"mic_eq_md_f", 124, "20000.0"},
        TextCase{"mic_eq_md_q", 0, "0.5"}, TextCase{"mic_eq_md_q", 1, "0.53"},
        TextCase{"mic_eq_md_q", 12, "1"}, TextCase{"mic_eq_md_q", 56, "12.7"},
        TextCase{"mic_eq_md_q", 60, "16"}, TextCase{"mic_limt_level", 0, "0"},
        TextCase{"mic_limt_level", 1, "-1"}, TextCase{"mic_limt_level", 2, "-1"},
        TextCase{"mic_limt_level", 3, "-2"}, TextCase{"mic_limt_level", 100, "-54"},
        TextCase{"mic_level", 0, "-INF"}, TextCase{"mic_level", 1, "-96.00"},
        TextCase{"mic_level", 2, "-90.00"}, TextCase{"mic_level", 3, "-87.50"},
        TextCase{"mic_level", 127, "0.00"}, TextCase{"vic_trn_hrm_fmt", 2, "-62"},
        TextCase{"vic_trn_hrm_fmt", 64, "0"}, TextCase{"vic_trn_hrm_fmt", 126, "62"},
        TextCase{"vic_fx_rdo_lpf", 34, "1.0"}, TextCase{"vic_fx_rdo_lpf", 59, "18.0"},
        TextCase{"vic_fx_trm_spd", 1, "0.04"}, TextCase{"vic_fx_trm_spd", 64, "2.69"},
        TextCase{"vic_fx_trm_spd", 76, "3.70"}, TextCase{"vic_fx_trm_spd", 88, "5.72"},
        TextCase{"vic_fx_trm_spd", 100, "9.76"}, TextCase{"vic_fx_trm_spd", 101, "10.10"},
        TextCase{"vic_fx_trm_spd", 112, "17.50"}, TextCase{"vic_fx_trm_spd", 124, "33.00"},
        TextCase{"vic_fx_trm_spd", 125, "34.30"}, TextCase{"vic_fx_trm_spd", 126, "37.00"},
        TextCase{"vic_fx_trm_spd", 127, "39.70"}, TextCase{"vic_rev_time", 0, "0.3"},
        TextCase{"vic_rev_time", 7, "1"}, TextCase{"vic_rev_time", 47, "5"},
        TextCase{"vic_rev_time", 48, "5.5"}, TextCase{"vic_rev_time", 57, "10"},
        TextCase{"bina_v_rev_er_ini", 0, "0.1"}, TextCase{"bina_v_rev_er_ini", 1, "1.7"},
        TextCase{"bina_v_rev_er_ini", 2, "3.2"}, TextCase{"bina_v_rev_er_ini", 5, "8"},
        TextCase{"bina_v_rev_er_ini", 127, "200"}, TextCase{"vic_rev_hpf", 0, "20"},
        TextCase{"vic_rev_lpf", 34, "1000"}, TextCase{"vic_rev_lpf", 60, "20000"},
        TextCase{"se_freq", 29, "100.00"}, TextCase{"se_freq", 43, "1,000.00"},
        TextCase{"se_freq", 52, "5,000.00"}, TextCase{"ech_feed", 1, "-63"},
        TextCase{"ech_feed", 127, "63"}, TextCase{"bina_v_rev_er_room", 0, "0.1"},
        TextCase{"bina_v_rev_er_room", 6, "1"}, TextCase{"bina_v_rev_er_room", 63, "10"},
        TextCase{"mon_level", 0, "-INF"}, TextCase{"mon_level", 1, "-74.00"},
        TextCase{"mon_level", 13, "-50.00"}, TextCase{"mon_level", 127, "6.00"},
        TextCase{"mon_vic_lvl", 0, "-INF"}, TextCase{"mon_vic_lvl", 1, "-96.00"},
        TextCase{"mon_vic_lvl", 11, "-46.66"}, TextCase{"mon_vic_lvl", 12, "-43.33"},
        TextCase{"mon_vic_lvl", 64, "0.00"}, TextCase{"mon_vic_lvl", 65, "0.16"},
        TextCase{"mon_vic_lvl", 127, "10.00"}, TextCase{"mic_monitor_level_knob", 11, "-46.66"},
        TextCase{"mic_monitor_level_knob", 127, "10.00"}));

// Takes its cases from the shared fixture, so the same inputs and answers also hold under a locale
// with a decimal comma.
class TextToValue : public testing::TestWithParam<ValueCase> {};

TEST_P(TextToValue, FindsTheMatchingOrNearestValue) {
  const ValueCase& c = GetParam();
  // Starts as the opposite of the expected answer, so a call that leaves ok untouched fails.
  bool ok = !c.ok;
  EXPECT_EQ(prmTable::prmValue(parameterId(c.key), c.input, ok), c.value);
  EXPECT_EQ(ok, c.ok);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, TextToValue, testing::ValuesIn(kValueEdgeCases));

// Tried with both starting values, because with one alone a function that sets ok to that value
// would look the same as one that leaves it. The returned value is 0 in both runs.
TEST(TextToValue, IdAboveTheLastLeavesOkAsTheCallerSetIt) {
  for (bool preset : {false, true}) {
    bool ok = preset;
    EXPECT_EQ(prmTable::prmValue(854, "3", ok), 0);
    EXPECT_EQ(ok, preset);
  }
}

TEST(TextToValue, NullTextIsNotFound) {
  // The two keys stand for different ways of reading: mic_eq_hi_g looks for the nearest text,
  // while mic_eq_name takes the leading integer and accepts even "abc" as 0. A null must be
  // refused in both, with ok going from true to false.
  for (const char* key : {"mic_eq_hi_g", "mic_eq_name"}) {
    bool ok = true;
    EXPECT_EQ(prmTable::prmValue(parameterId(key), nullptr, ok), 0);
    EXPECT_FALSE(ok) << key;
  }
}

// Tests the number reader on its own, without a parameter or its table.
class TextToNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(TextToNumber, ReadsAsStrtodInTheCLocale) {
  const NumberCase& c = GetParam();
  // Preset to the wrong answer, so the reader has to write the flag in every case.
  bool isNumber = !c.isNumber;
  const double value = prmTable::cnv2Val(c.text, isNumber);
  EXPECT_EQ(isNumber, c.isNumber);
  // For a text that is no number only the flag counts; the value returned is left open here.
  // Infinities compare equal to themselves, so "1e999" can be checked like any other case.
  if (c.isNumber) {
    EXPECT_EQ(value, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, TextToNumber, testing::ValuesIn(kNumberCases));

TEST(ValueTexts, OnlyTheListedWorkingParametersHaveTexts) {
  int withTexts = 0;
  // Runs past kParameterKeyCount on purpose: an id above the last must give null for every value
  // tried, and the check below fails if one gives a text.
  for (uint16_t id = 0; id < 1024; ++id) {
    bool any = false;
    // Stops at the first text found, since one is enough to count the parameter.
    for (int value = 0; value < 512 && !any; ++value) {
      any = prmTable::prmString(id, value) != nullptr;
    }
    if (any) {
      EXPECT_LT(id, kParameterKeyCount);
      ++withTexts;
    }
  }
  // Pins the number of parameters with texts, so adding or dropping a text table for a parameter
  // means changing this count as well.
  EXPECT_EQ(withTexts, 253);
}

// The two scales differ at both ends: the QK20 runs from -96.00 at 1 to 10.00 at 127, the other
// models from -74.00 to 6.00. Since the binary is built for one model, each build checks only its
// own branch.
TEST(ValueTexts, StreamingLevelsFollowTheModelsFaderScale) {
  const bool qk20 = std::string(model_config::kModelName) == "QK20";
  for (const char* key : {"strm_game_lvl", "strm_voice_lvl", "strm_mic_lvl"}) {
    EXPECT_STREQ(prmTable::prmString(parameterId(key), 127), qk20 ? "10.00" : "6.00") << key;
    EXPECT_STREQ(prmTable::prmString(parameterId(key), 1), qk20 ? "-96.00" : "-74.00") << key;
  }
}

TEST(ValueTexts, NoTextIsANegativeZeroOrSigned) {
  forEachText([](uint16_t id, int value, const char* text) {
    EXPECT_NE(text[0], '+') << id << " " << value;
    if (text[0] == '-') {
      // strspn counts the leading zeros, points and commas after the sign. If they fill the rest
      // of the text, it is a negative zero: "-0.0" gives 3 of 3 and fails, while "-0.5" gives 2 of
      // 3 and passes. "-INF" gives 0 of 3 and passes too.
      EXPECT_NE(std::strspn(text + 1, "0.,"), std::strlen(text + 1)) << id << " " << value;
    }
  });
}

// The interpolated tables keep the shape of their anchors: rising everywhere.
TEST(ValueTexts, InterpolatedTablesRise) {
  for (const char* key : {"mic_gate_hold", "mic_gate_decay", "vic_fx_trm_spd"}) {
    // Starts below every text of these tables, so the first value passes. It lives outside the
    // lambda to carry the previous number from call to call, and is renewed for each key.
    double last = -1;
    forEachText([&](uint16_t id, int value, const char* text) {
      if (id != parameterId(key)) return;
      std::string digits;
      for (const char* p = text; *p; ++p) {
        // Thousands commas are dropped because cnv2Val refuses them: "1,020" is no number, but
        // "1020" is.
        if (*p != ',') digits += *p;
      }
      bool isNumber = false;
      const double number = prmTable::cnv2Val(digits.c_str(), isNumber);
      // A fatal failure inside the lambda leaves only this call; the walk goes on with the next
      // value.
      ASSERT_TRUE(isNumber) << key << " " << value;
      // Strictly greater, so two neighbouring values with the same text fail as well.
      EXPECT_GT(number, last) << key << " " << value;
      last = number;
    });
  }
}

// Sends every text of the model through prmValue and expects the value it came from, or the lowest
// one that shares the text.
TEST(ValueTexts, EveryTextReadsBackAsItsValue) {
  forEachText([](uint16_t id, int value, const char* text) {
    bool ok = false;
    const int back = prmTable::prmValue(id, text, ok);
    EXPECT_TRUE(ok) << id << " \"" << text << "\"";
    // In mic_gate_level both 1 and 2 read "-71", so the text of 2 has to come back as 1.
    EXPECT_EQ(back, firstValueWithText(id, text)) << id << " \"" << text << "\"";
    // With a text that occurs once there is no such choice, and the exact value must return. This
    // also checks the expectation above without relying on firstValueWithText.
    if (isUniqueText(id, text)) {
      EXPECT_EQ(back, value) << id << " \"" << text << "\"";
    }
  });
}

}  // namespace

/*
 * Turns parameter keys into ids and walks the value texts of the model under test, so that tests
 * can name parameters by key and still cover the whole table. The walk and the two text searches
 * take each parameter's range from the model's item table and ask prmTable for the texts. The two
 * case tables hold inputs with their expected answers, one for reading a text as a parameter's
 * value and one for reading it as a plain number.
 */
#pragma once
// What the value-text tests share: ids by key, a walk over every text of the
// model, and the cases that must give the same answers in every locale.

#include <ModelConfig.h>
#include <ModelLib/SmdParameterKeys.h>
#include <ModelLib/prmTable.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

// A linear search whose index is the id. An unknown key throws, so a misspelt case fails instead
// of testing another parameter.
inline uint16_t parameterId(const char* key) {
  for (uint16_t id = 0; id < kParameterKeyCount; ++id) {
    if (std::strcmp(kParameterKeys[id], key) == 0) return id;
  }
  throw std::invalid_argument(std::string("no parameter key ") + key);
}

// f(id, value, text) for every value of every parameter that has texts.
template <class F>
void forEachText(F f) {
  // Ids and values are visited in ascending order, which tests may rely on when they compare a
  // text with the one before.
  for (uint16_t id = 0; id < kParameterKeyCount; ++id) {
    const T_SMD_ITEM* item = model_config::kDataSet.itemTbl[id];
    for (int value = item->min; value <= item->max; ++value) {
      if (const char* text = prmTable::prmString(id, value)) f(id, value, text);
    }
  }
}

// Several values can share a text, and the lowest one wins. Every value in the range must have a
// text, because strcmp gets the result unchecked.
inline int firstValueWithText(uint16_t id, const char* text) {
  const T_SMD_ITEM* item = model_config::kDataSet.itemTbl[id];
  for (int value = item->min; value <= item->max; ++value) {
    if (std::strcmp(prmTable::prmString(id, value), text) == 0) return value;
  }
  return -1;
}

inline bool isUniqueText(uint16_t id, const char* text) {
  const T_SMD_ITEM* item = model_config::kDataSet.itemTbl[id];
  int count = 0;
  for (int value = item->min; value <= item->max; ++value) {
    count += std::strcmp(prmTable::prmString(id, value), text) == 0;
  }
  return count == 1;
}

// Both value and ok are expected results; value is compared even where ok is false.
struct ValueCase {
  const char* key;
  const char* input;
  int value;
  bool ok;
};

// gtest finds this by argument-dependent lookup and uses it to show the case in its messages.
inline void PrintTo(const ValueCase& c, std::ostream* os) {
  *os << c.key << " \"" << c.input << "\"";
}

// In mic_eq_hi_g a step is 0.1 and 180 is "0.0", so "3" gives 180 + 30 = 210. "1500" gives 37, the
// text "970", because later texts such as "1,020" do not read as numbers.
inline const ValueCase kValueEdgeCases[] = {
    {"mic_eq_hi_g", "3", 210, true},
    {"mic_eq_hi_g", "3.04", 210, true},
    {"mic_eq_hi_g", "3.05", 210, true},  // a tie keeps the lower value
    {"mic_eq_hi_g", "-18.5", 0, true},
    {"mic_eq_hi_g", "3,0", 0, false},  // never a decimal comma, whatever the locale
    {"mic_eq_hi_g", "0.0", 180, true},
    {"mic_eq_hi_f", "1k", 72, true},
    {"mic_eq_hi_f", "1khz", 72, true},
    {"mic_eq_hi_f", "1 kHz", 0, false},
    {"mon_level", "-inf", 0, true},
    {"mon_level", "-100", 0, true},
    {"mon_level", "-75", 0, true},  // "-INF" ties with "-74.00"; the lower value stays
    {"mon_level", "7", 127, true},
    {"mic_comp_ratio", "450", 119, true},
    {"mic_comp_ratio", "600", 119, true},
    {"mic_comp_ratio", "inf", 120, true},
    {"mic_comp_ratio", "nan", 0, false},
    {"mic_gate_hold", "1,020", 38, true},
    {"mic_gate_hold", "1500", 37, true},
    {"vic_fx_rdo_lpf", "thru", 60, true},
    {"vic_fx_rdo_lpf", "2.6", 42, true},
    {"vic_fx_rdo_lpf", "30", 60, true},
    {"mic_eq_name", "42", 42, true},
    {"mic_eq_name", "abc", 0, true},
    {"mic_eq_name", "  +7x", 7, true},
    {"mic_eq_name", "-1", -1, true},
    {"mic_eq_name", "99999999999999999999999", -1, true},
    {"mic_p48v_onf", "ON", 1, true},
    {"mic_p48v_onf", "of", 0, false},
};

struct NumberCase {
  const char* text;
  double value;
  bool isNumber;
};

inline void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

inline constexpr double kInf = std::numeric_limits<double>::infinity();

// Where isNumber is false, the 0 only fills the field. A k or khz suffix multiplies by 1000, so
// "1.5khz" is 1500.
inline const NumberCase kNumberCases[] = {
    {"3.5", 3.5, true},    {"  3.5", 3.5, true},    {"3.5 ", 0, false},     {"3,5", 0, false},
    {"1,020", 0, false},   {"1k", 1000, true},      {"1.5khz", 1500, true}, {"1 kHz", 0, false},
    {"-INF", 0, false},    {"-INFINITY", 0, false}, {"-inf", -kInf, true},  {"INF", kInf, true},
    {"inf", kInf, true},   {"+2", 2, true},         {"+-2", 0, false},      {"-.5", -0.5, true},
    {"1e3", 1000, true},   {"1e", 0, false},        {"0x10", 16, true},     {"0x", 0, false},
    {"1e999", kInf, true}, {"-1e999", -kInf, true}, {"1e-999", 0, true},    {"", 0, false},
    {"k", 0, false},       {"abc", 0, false},       {"Off", 0, false},      {"-0", 0, true},
};

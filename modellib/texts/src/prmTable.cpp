#include <ModelConfig.h>
#include <ModelLib/PJTables.h>
#include <ModelLib/prmTable.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Character classes of the C locale, whatever locale the process runs with.
bool isBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
char toUpper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool equalIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (toUpper(*a) != toUpper(*b)) return false;
  }
  return *a == *b;
}

// from_chars leaves the value alone when it is out of range; strtod gives 0 for
// an underflow and infinity for an overflow. The exponent's sign tells which,
// or without one whether a non-zero digit stands before the point.
double outOfRange(const char* first, const char* last, bool hex) {
  bool tiny = true;
  for (const char* p = first; p < last; ++p) {
    const char c = toUpper(*p);
    if (c == (hex ? 'P' : 'E')) {
      tiny = p + 1 < last && p[1] == '-';
      break;
    }
    if (c == '.') break;
    if (c != '0') tiny = false;
  }
  return tiny ? 0.0 : std::numeric_limits<double>::infinity();
}

// The number at the start of text as strtod reads it in the C locale; end is
// where the number stops, or text when there is none.
double readNumber(const char* text, const char*& end) {
  end = text;
  const char* p = text;
  while (isBlank(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (*p == '+' || *p == '-') return 0.0;
  const char* last = p + std::strlen(p);
  double value = 0.0;
  bool hex = p[0] == '0' && toUpper(p[1]) == 'X';
  std::from_chars_result read{p, std::errc::invalid_argument};
  if (hex) read = std::from_chars(p + 2, last, value, std::chars_format::hex);
  if (read.ec == std::errc::invalid_argument) {
    hex = false;
    read = std::from_chars(p, last, value);
  }
  if (read.ec == std::errc::invalid_argument) return 0.0;
  if (read.ec == std::errc::result_out_of_range) {
    value = outOfRange(hex ? p + 2 : p, read.ptr, hex);
  }
  end = read.ptr;
  return negative ? -value : value;
}

// strtoul in base 10, kept to 32 bits.
int readUnsigned(const char* text) {
  const char* p = text;
  while (isBlank(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  uint64_t value = 0;
  for (; isDigit(*p); ++p) {
    const uint64_t digit = uint64_t(*p - '0');
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
      return int(std::numeric_limits<uint32_t>::max());
    }
    value = value * 10 + digit;
  }
  if (negative) value = 0 - value;
  return int(uint32_t(value));
}

}  // namespace

const char* prmTable::prmString(uint16_t id, int value) {
  if (id >= SMD_ITEM_UID_MAX || PJ::prm[id] == nullptr) return nullptr;
  const T_SMD_ITEM* item = model_config::kDataSet.itemTbl[id];
  if (item == nullptr || value < item->min || value > item->max) return nullptr;
  return PJ::prm[id]->table->text(value);
}

double prmTable::cnv2Val(const char* text, bool& isNumber) {
  isNumber = false;
  if (text == nullptr) return 0.0;
  const char* end = text;
  double value = readNumber(text, end);
  if (end == text || std::strncmp(text, "-INF", 4) == 0) return value;
  if (*end == 'k') {
    value *= 1000;
    isNumber = true;
  } else {
    isNumber = *end == '\0';
  }
  return value;
}

int prmTable::prmValue(uint16_t id, const char* text, bool& ok) {
  if (id >= SMD_ITEM_UID_MAX) return 0;
  if (text == nullptr) {
    ok = false;
    return 0;
  }
  const PJ::Record* record = PJ::prm[id];
  const T_SMD_ITEM* item = model_config::kDataSet.itemTbl[id];
  if (record == nullptr || item == nullptr) {
    ok = true;
    return readUnsigned(text);
  }
  const PJ::TextTable& table = *record->table;
  bool inputIsNumber = false;
  const double input = cnv2Val(text, inputIsNumber);
  double best = std::numeric_limits<double>::max();
  bool found = false;
  int result = 0;
  for (int v = item->min; v <= item->max; ++v) {
    const char* entry = table.text(v);
    bool entryIsNumber = false;
    const double number = cnv2Val(entry, entryIsNumber);
    if (entryIsNumber) {
      if (!inputIsNumber) continue;
      if (number == input) {
        ok = true;
        return v;
      }
      if (std::fabs(number - input) < best) {
        best = std::fabs(number - input);
        result = v;
        found = true;
      }
      continue;
    }
    if (entry != nullptr && equalIgnoringCase(entry, text)) {
      ok = true;
      return v;
    }
    if (!inputIsNumber) continue;
    // A word at the top ("Thru") stands for everything above the last number;
    // a word below a number ("-INF") for what lies nearer to it than to that number.
    if (v == item->max) {
      bool previousIsNumber = false;
      const double previous = cnv2Val(table.text(v - 1), previousIsNumber);
      if (item->max != 0 && previousIsNumber && input > previous) {
        result = v;
        found = true;
      }
      break;
    }
    bool nextIsNumber = false;
    const double next = cnv2Val(table.text(v + 1), nextIsNumber);
    if (nextIsNumber && next > input && next - input < best) {
      best = next - input;
      result = v;
      found = true;
    }
  }
  ok = found;
  return result;
}

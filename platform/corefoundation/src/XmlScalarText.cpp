/*
 * Decides whether the text of a plist integer, real, date or data element is well formed,
 * answering only yes or no. The checks keep no state between calls. Integer, real and date text
 * loses its outer white space first, while the data check skips white space wherever it stands.
 * Only real text goes on to a library parser, once its grammar has passed.
 */
#include "XmlScalarText.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CLocaleScope.h"

namespace cf::plist {
namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The text without the XML white space around it.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool isSign(char c) {
  return c == '+' || c == '-';
}

// Leaves text after a run of digits; false when there is none.
bool skipDigits(std::string_view& text) {
  size_t count = 0;
  while (count < text.size() && isDigit(text[count])) ++count;
  text.remove_prefix(count);
  return count > 0;
}

// Setting bit 0x20 turns 'N' into 'n' and leaves 'n' alone, so lower must hold lowercase letters
// only.
bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if ((text[i] | 0x20) != lower[i]) return false;
  return true;
}

// The value of a fixed-width run of digits.
int number(std::string_view text, size_t at, size_t width) {
  int value = 0;
  for (size_t i = at; i < at + width; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

bool isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be 1 to 12, as it indexes the table; isDateText rejects other months before calling.
int daysIn(int month, int year) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool isBase64(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '+' || c == '/';
}

}  // namespace

bool isIntegerText(std::string_view text) {
  text = trimmed(text);
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && isSign(text.front())) text.remove_prefix(1);
  // A lone sign is empty by now and fails; "0" and "-0" pass, "010" does not.
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
  uint64_t magnitude = 0;
  for (char c : text) {
    if (!isDigit(c)) return false;
    const uint64_t digit = uint64_t(c - '0');
    // Tested before multiplying, since unsigned overflow would wrap unnoticed. After
    // 1844674407370955161 the digit 5 still fits and gives UINT64_MAX; 6 does not.
    if (magnitude > (UINT64_MAX - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  // A negative number may reach 2^63, one more than INT64_MAX, so INT64_MIN passes.
  return !negative || magnitude <= uint64_t(INT64_MAX) + 1;
}

bool isRealText(std::string_view text) {
  text = trimmed(text);
  std::string_view unsignedText = text;
  if (!unsignedText.empty() && isSign(unsignedText.front())) unsignedText.remove_prefix(1);
  if (equalsIgnoringCase(unsignedText, "nan") || equalsIgnoringCase(unsignedText, "inf") ||
      equalsIgnoringCase(unsignedText, "infinity")) {
    return true;
  }
  std::string_view rest = unsignedText;
  const bool whole = skipDigits(rest);
  bool fraction = false;
  if (!rest.empty() && rest.front() == '.') {
    rest.remove_prefix(1);
    fraction = skipDigits(rest);
  }
  // Digits on one side of the point are enough: "5." and ".5" pass, "." fails.
  if (!whole && !fraction) return false;
  if (!rest.empty() && (rest.front() == 'e' || rest.front() == 'E')) {
    rest.remove_prefix(1);
    if (!rest.empty() && isSign(rest.front())) rest.remove_prefix(1);
    if (!skipDigits(rest)) return false;
  }
  if (!rest.empty()) return false;
  // A finite number too large for a double would read as infinity.
  const std::string copy(text);
  // The C locale keeps '.' as the decimal point, and the copy supplies the terminating zero
  // strtod_l needs.
  return std::isfinite(strtod_l(copy.c_str(), nullptr, CLocaleScope::cLocale()));
}

bool isDateText(std::string_view text) {
  text = trimmed(text);
  static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    // Must pass before number() runs, which reads fixed offsets without checking for digits.
    if (kShape[i] == 'd' ? !isDigit(text[i]) : text[i] != kShape[i]) return false;
  }
  const int year = number(text, 0, 4);
  const int month = number(text, 5, 2);
  const int day = number(text, 8, 2);
  if (year < 1933 || year > 2068 || month < 1 || month > 12) return false;
  // 2024-02-29 passes; 2023-02-29 fails, and so does a leap second such as 23:59:60.
  return day >= 1 && day <= daysIn(month, year) && number(text, 11, 2) <= 23 &&
         number(text, 14, 2) <= 59 && number(text, 17, 2) <= 59;
}

bool isDataText(std::string_view text) {
  size_t characters = 0;
  size_t padding = 0;
  for (char c : text) {
    if (isSpace(c)) continue;
    if (c == '=') {
      ++padding;
    } else if (!isBase64(c) || padding > 0) {
      return false;
    }
    ++characters;
  }
  // "QQ==" passes with four characters, two of them padding; "QQ=" fails on the count and "A==="
  // on the padding. Text without characters passes.
  return characters % 4 == 0 && padding <= 2;
}

}  // namespace cf::plist

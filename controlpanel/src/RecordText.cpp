/*
 * Copies a record's characters out once its count is known to be in range; a count of 5 gives 4
 * characters.
 */
#include "RecordText.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr uint16_t kShortestCount = 2;
constexpr uint16_t kLongestCount = sizeof(tagUBSTRING::chars) / sizeof(uint16_t) + 1;

}  // namespace

std::u16string RecordText(const tagUBSTRING& text) {
  if (text.count < kShortestCount || text.count > kLongestCount) return {};
  return std::u16string(text.chars, text.chars + (text.count - 1));
}

std::u16string RecordTextToZero(const tagUBSTRING& text) {
  std::u16string stored = RecordText(text);
  // Without a zero, find returns npos, the largest size, so min keeps the full length.
  stored.resize(std::min(stored.size(), stored.find(u'\0')));
  return stored;
}

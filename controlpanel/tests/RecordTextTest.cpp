/*
 * Pins down how a record's count field, which is one more than the text length, is turned into a
 * string.
 */
#include <gtest/gtest.h>

#include "RecordText.h"

namespace {

// A record text whose every character is 'A', with the given count.
tagUBSTRING filled(uint16_t count) {
  tagUBSTRING text{};
  text.count = count;
  for (uint16_t& c : text.chars) c = u'A';
  return text;
}

TEST(RecordTextTest, ACountOutsideTheArrayGivesNoText) {
  struct Case {
    uint16_t count;
    size_t length;
  };
  // Counts 1 to 257 give count - 1 characters, so 257 gives 256. For 0, and from 258 up, both
  // functions return empty text instead of reading past the array.
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{40, 39}, Case{257, 256},
                        Case{258, 0}, Case{0xFFFF, 0}}) {
    const tagUBSTRING text = filled(c.count);
    EXPECT_EQ(RecordText(text), std::u16string(c.length, u'A')) << c.count;
    EXPECT_EQ(RecordTextToZero(text), std::u16string(c.length, u'A')) << c.count;
  }
}

TEST(RecordTextTest, TheZeroTerminatedFormStopsAtTheFirstZero) {
  tagUBSTRING text = filled(6);
  text.chars[3] = 0;
  EXPECT_EQ(RecordTextToZero(text), u"AAA");
  EXPECT_EQ(RecordText(text).size(), 5u);
  text.chars[0] = 0;
  EXPECT_EQ(RecordTextToZero(text), u"");
}

}  // namespace

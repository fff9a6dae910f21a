// The UTF-16 to UTF-8 conversion of the device's strings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VelmorUSBStringName.h"

namespace {

std::vector<UInt8> unitsOf(const std::u16string& text) {
  std::vector<UInt8> bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<UInt8>(unit));
    bytes.push_back(static_cast<UInt8>(unit >> 8));
  }
  return bytes;
}

std::string convert(const std::u16string& text, UInt32 capacity) {
  std::vector<char> out(capacity);
  const std::vector<UInt8> units = unitsOf(text);
  const UInt32 size = VelmorUSBStringName::convert(units.data(), static_cast<UInt32>(text.size()),
                                                   out.data(), capacity);
  EXPECT_EQ(out[size], 0);
  return std::string(out.data(), size);
}

std::string repeated(const std::string& character, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += character;
  return text;
}

TEST(StringName, TheDescriptionCapOf512BytesEndsOnAWholeCharacter) {
  // More than a string descriptor can hold, so only a direct call reaches it.
  EXPECT_EQ(convert(std::u16string(300, u'\u00e9'), 513), repeated("\u00e9", 256));
  // A three-byte character that would pass the cap is left out whole.
  EXPECT_EQ(convert(std::u16string(300, u'\u20ac'), 513), repeated("\u20ac", 170));
}

TEST(StringName, SurrogatesArePairedOrReplaced) {
  EXPECT_EQ(convert(u"a\U0001F3B5b", 64), "a\U0001F3B5b");
  EXPECT_EQ(convert(std::u16string{u'a', char16_t(0xD83C), u'b'}, 64), "a\uFFFDb");
  EXPECT_EQ(convert(std::u16string{char16_t(0xDF75), u'b'}, 64), "\uFFFDb");
  // A pair cut by the end of the units is a lone surrogate.
  EXPECT_EQ(convert(std::u16string{u'a', char16_t(0xD83C)}, 64), "a\uFFFD");
}

TEST(StringName, TextEndsAtAZeroUnit) {
  EXPECT_EQ(convert(std::u16string{u'a', 0, u'b'}, 64), "a");
}

}  // namespace

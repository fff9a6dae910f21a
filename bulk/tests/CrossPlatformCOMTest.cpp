/*
 * Checks the helpers that need no plug-in bundle: string length and copying, the atomic counters,
 * and the byte order of identifiers. The string and counter tests mostly run tables of inputs and
 * expected results, and each string made passes through one function that copies and frees it. The
 * identifier test compares the two ways of building one and then follows the text form into Core
 * Foundation and back.
 */
#include <CrossPlatformCOM.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Takes ownership of the string and frees it after copying. Null becomes a visible marker, so a
// refused request can be told from an empty string.
std::u16string take(LPOLESTR text) {
  std::u16string copy = text ? std::u16string(text) : u"<null>";
  std::free(text);
  return copy;
}

TEST(COMHelpers_WideStrings, LengthAndCopies) {
  EXPECT_EQ(wideStrLen(nullptr), 0);
  EXPECT_EQ(wideStrLen(u""), 0);
  EXPECT_EQ(wideStrLen(u"Mixer"), 5);
  EXPECT_EQ(wideStrLen(u"\U0001F3A4"), 2);  // one character outside the BMP is two units

  struct Case {
    LPCOLESTR text;
    int32_t length;
    std::u16string expected;
  };
  // Length 3 of "hello" must end after "hel", which checks the terminator. Null text gives an
  // empty string whatever the length, while -1 is refused with null.
  const Case cases[] = {
      {u"hello", 3, u"hel"}, {u"hello", 5, u"hello"}, {u"", 0, u""},
      {nullptr, 0, u""},     {nullptr, 4, u""},       {u"hello", -1, u"<null>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(take(CreateOLEString(c.text, c.length)), c.expected) << c.length;

  EXPECT_EQ(take(CreateOLEString(nullptr)), u"");
  EXPECT_EQ(take(CreateOLEString(u"QK20")), u"QK20");
}

TEST(COMHelpers_Interlocked, ReturnNewOrOldValues) {
  struct Case {
    const char* name;
    int32_t start;
    // Takes just the counter, so the additions are wrapped in captureless lambdas, which convert
    // to this pointer type.
    int32_t (*op)(int32_t*);
    int32_t result;
    int32_t after;
  };
  const Case cases[] = {
      {"increment", 1, InterlockedIncrement, 2, 2},
      {"decrement", 1, InterlockedDecrement, 0, 0},
      {"decrement below zero", 0, InterlockedDecrement, -1, -1},
      {"add 5 answers the old value", 10, [](int32_t* c) { return InterlockedExchangeAdd(c, 5); },
       10, 15},
      {"add -3", 10, [](int32_t* c) { return InterlockedExchangeAdd(c, -3); }, 10, 7},
  };
  for (const Case& c : cases) {
    int32_t counter = c.start;
    EXPECT_EQ(c.op(&counter), c.result) << c.name;
    // The returned value and the stored one are checked apart, since adding 5 to 10 returns 10 but
    // stores 15.
    EXPECT_EQ(counter, c.after) << c.name;
  }
}

TEST(COMHelpers_Identifiers, TextOrderAndFieldOrder) {
  constexpr V_GUID bulkType = V_GUID::fromString("EC3FF018-843A-492D-BEEA-6C4E8C047F2E");
  const uint8_t textOrder[16] = {0xEC, 0x3F, 0xF0, 0x18, 0x84, 0x3A, 0x49, 0x2D,
                                 0xBE, 0xEA, 0x6C, 0x4E, 0x8C, 0x04, 0x7F, 0x2E};
  EXPECT_EQ(0, memcmp(bulkType.bytes, textOrder, 16));

  // The field form keeps the first three numbers little-endian.
  constexpr V_GUID fields = V_GUID::fromFields(0xEC3FF018, 0x843A, 0x492D,
                                               {0xBE, 0xEA, 0x6C, 0x4E, 0x8C, 0x04, 0x7F, 0x2E});
  // 0xEC3FF018 is stored as 18 F0 3F EC and 0x843A as 3A 84, while the last eight bytes keep their
  // order.
  const uint8_t fieldOrder[16] = {0x18, 0xF0, 0x3F, 0xEC, 0x3A, 0x84, 0x2D, 0x49,
                                  0xBE, 0xEA, 0x6C, 0x4E, 0x8C, 0x04, 0x7F, 0x2E};
  EXPECT_EQ(0, memcmp(fields.bytes, fieldOrder, 16));
  EXPECT_FALSE(fields == bulkType);

  // Core Foundation sees the same identifier as its text.
  CFUUIDRef uuid = bulkType.createCFUUID();
  CFStringRef text = CFUUIDCreateString(kCFAllocatorDefault, uuid);
  // Options of 0 compare case as well, and Core Foundation writes the hex digits in upper case.
  EXPECT_EQ(kCFCompareEqualTo,
            CFStringCompare(text, CFSTR("EC3FF018-843A-492D-BEEA-6C4E8C047F2E"), 0));
  EXPECT_TRUE(IsEqualID(uuid, bulkType));
  EXPECT_FALSE(IsEqualID(uuid, IID_IUnknown));
  EXPECT_FALSE(IsEqualID(nullptr, bulkType));
  CFRelease(text);
  CFRelease(uuid);
}

}  // namespace

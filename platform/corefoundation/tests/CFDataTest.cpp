/*
 * Checks that CFData copies or borrows bytes as asked, keeps reads and edits inside its bounds,
 * and leaves immutable data unchanged. Contents are compared as std::string, which may hold zero
 * bytes. The edit cases all start from "abcdef" in a fresh object, so each result depends on one
 * edit alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "CFTestSupport.h"

namespace {

// Takes the length from the data, so embedded zeros are kept.
std::string bytesOf(CFDataRef data) {
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                     size_t(CFDataGetLength(data)));
}

Owned<CFDataRef> makeData(const std::string& bytes) {
  return Owned<CFDataRef>(CFDataCreate(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes.data()), CFIndex(bytes.size())));
}

TEST(CFData_Immutable, CopiesAndReadsRanges) {
  std::string source = "hello";
  Owned<CFDataRef> data = makeData(source);
  // Changing the source afterwards shows that the data holds its own copy.
  source[0] = 'j';
  EXPECT_EQ(bytesOf(data.get()), "hello");
  EXPECT_EQ(CFGetTypeID(data.get()), CFDataGetTypeID());

  const struct {
    CFRange range;
    const char* expected;  // what lands in a buffer of '-'
  } cases[] = {
      {{1, 3}, "ell--"}, {{0, 5}, "hello"},  {{5, 0}, "-----"},
      {{4, 2}, "-----"}, {{-1, 2}, "-----"}, {{0, -1}, "-----"},
  };
  // A range is read whole or not at all: (4, 2) would end at 6 in five bytes, so not even the last
  // one is copied.
  for (const auto& c : cases) {
    // Five marks and a terminator; no valid range exceeds five bytes, so the terminator survives
    // for the comparison.
    char buffer[6] = "-----";
    CFDataGetBytes(data.get(), c.range, reinterpret_cast<UInt8*>(buffer));
    EXPECT_STREQ(buffer, c.expected) << c.range.location << "," << c.range.length;
  }

  Owned<CFDataRef> copy(CFDataCreateCopy(kCFAllocatorDefault, data.get()));
  EXPECT_TRUE(CFEqual(copy.get(), data.get()));
  EXPECT_EQ(CFHash(copy.get()), CFHash(data.get()));
  // The temporary object lives until the end of the full expression, so its pointer stays valid
  // during the call.
  EXPECT_FALSE(CFEqual(makeData("hellp").get(), data.get()));
  EXPECT_EQ(CFDataCreate(kCFAllocatorDefault, nullptr, 3), nullptr);
  EXPECT_EQ(CFDataGetLength(makeData("").get()), 0);
  EXPECT_EQ(description(makeData("\x01\xAB").get()), "<CFData 2 bytes: 01ab>");
}

TEST(CFData_NoCopy, FreesTheBytesOnlyWhenAskedTo) {
  // kCFAllocatorNull leaves stack bytes alone; freeing them would trip the sanitizer.
  UInt8 stackBytes[4] = {1, 2, 3, 4};
  {
    Owned<CFDataRef> borrowed(
        CFDataCreateWithBytesNoCopy(kCFAllocatorDefault, stackBytes, 4, kCFAllocatorNull));
    EXPECT_EQ(CFDataGetBytePtr(borrowed.get()), stackBytes);
    // The change shows through the data because the bytes were not copied. They must outlive it,
    // which the inner scope ensures.
    stackBytes[0] = 9;
    EXPECT_EQ(CFDataGetBytePtr(borrowed.get())[0], 9);
  }
  // Any other deallocator frees: the leak checker notices if it did not.
  auto* heapBytes = static_cast<UInt8*>(std::malloc(3));
  std::memcpy(heapBytes, "abc", 3);
  // The data now owns the malloc block, so the test must not free it.
  Owned<CFDataRef> owned(
      CFDataCreateWithBytesNoCopy(kCFAllocatorDefault, heapBytes, 3, kCFAllocatorDefault));
  EXPECT_EQ(bytesOf(owned.get()), "abc");
}

// edit is a std::function because some of the cases capture the xyz bytes.
struct EditCase {
  const char* name;
  std::function<void(CFMutableDataRef)> edit;
  std::string expected;
};

TEST(CFData_Mutable, EditsInPlace) {
  const UInt8 xyz[] = {'x', 'y', 'z'};
  // Expected texts with zeros carry an explicit length, as a plain literal would end at the first
  // zero. "Replace shorter" swaps "bcd" for "x", giving "axef".
  const EditCase cases[] = {
      {"append", [&](CFMutableDataRef d) { CFDataAppendBytes(d, xyz, 3); }, "abcdefxyz"},
      {"grow with zeros", [](CFMutableDataRef d) { CFDataSetLength(d, 8); },
       std::string("abcdef\0\0", 8)},
      {"shrink", [](CFMutableDataRef d) { CFDataSetLength(d, 2); }, "ab"},
      {"increase", [](CFMutableDataRef d) { CFDataIncreaseLength(d, 1); },
       std::string("abcdef\0", 7)},
      {"replace shorter",
       [&](CFMutableDataRef d) { CFDataReplaceBytes(d, CFRangeMake(1, 3), xyz, 1); }, "axef"},
      {"replace longer",
       [&](CFMutableDataRef d) { CFDataReplaceBytes(d, CFRangeMake(6, 0), xyz, 3); }, "abcdefxyz"},
      {"delete", [](CFMutableDataRef d) { CFDataDeleteBytes(d, CFRangeMake(0, 2)); }, "cdef"},
      {"append own bytes",
       [](CFMutableDataRef d) { CFDataAppendBytes(d, CFDataGetBytePtr(d), CFDataGetLength(d)); },
       "abcdefabcdef"},
      {"replace with own bytes",
       [](CFMutableDataRef d) {
         // The source lies inside the buffer being edited, which may move or shift as it grows.
         // The result must still use the old bytes: "def" replaces "a", giving "defbcdef".
         CFDataReplaceBytes(d, CFRangeMake(0, 1), CFDataGetBytePtr(d) + 3, 3);
       },
       "defbcdef"},
      {"write through pointer", [](CFMutableDataRef d) { CFDataGetMutableBytePtr(d)[5] = '!'; },
       "abcde!"},
      {"range past the end ignored",
       [&](CFMutableDataRef d) { CFDataReplaceBytes(d, CFRangeMake(5, 2), xyz, 3); }, "abcdef"},
      {"negative length ignored", [](CFMutableDataRef d) { CFDataSetLength(d, -1); }, "abcdef"},
  };
  for (const EditCase& c : cases) {
    Owned<CFMutableDataRef> data(CFDataCreateMutable(kCFAllocatorDefault, 0));
    CFDataAppendBytes(data.get(), reinterpret_cast<const UInt8*>("abcdef"), 6);
    c.edit(data.get());
    EXPECT_EQ(bytesOf(data.get()), c.expected) << c.name;
  }
}

TEST(CFData_Mutable, ImmutableDataIgnoresEdits) {
  Owned<CFDataRef> fixed = makeData("abc");
  // The cast gets past the compiler only; the object is still immutable, so edits do nothing and
  // the mutable pointer is null.
  auto* cheat = const_cast<CFMutableDataRef>(fixed.get());
  CFDataAppendBytes(cheat, reinterpret_cast<const UInt8*>("x"), 1);
  CFDataSetLength(cheat, 0);
  EXPECT_EQ(CFDataGetMutableBytePtr(cheat), nullptr);
  EXPECT_EQ(bytesOf(fixed.get()), "abc");

  // A mutable copy can be edited and shares no bytes with its source.
  Owned<CFMutableDataRef> copy(CFDataCreateMutableCopy(kCFAllocatorDefault, 0, fixed.get()));
  CFDataAppendBytes(copy.get(), reinterpret_cast<const UInt8*>("d"), 1);
  EXPECT_EQ(bytesOf(copy.get()), "abcd");
  EXPECT_EQ(bytesOf(fixed.get()), "abc");
}

}  // namespace

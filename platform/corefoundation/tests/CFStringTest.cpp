/*
 * Checks CFString from creation to mutation: decoding and encoding, buffer limits, constants,
 * equality, ordering, searching, number parsing and substrings. Most tests walk a table of inputs,
 * build a string through fromBytes, fromUTF16 or makeString, call one function and compare the
 * outcome with the row. Text is compared as UTF-16 where the exact units matter and as UTF-8
 * elsewhere. Lengths, ranges and indexes given to CFString count UTF-16 units, so a character
 * outside the BMP counts as two.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "CFTestSupport.h"

namespace {

// Passes the size explicitly, so zero bytes inside the input count as text. With external set, a
// leading byte order mark is taken as a marker and not as a character. Input that can't be decoded
// gives an empty owner, which the rejection tests compare with nullptr.
Owned<CFStringRef> fromBytes(const std::string& bytes, CFStringEncoding encoding,
                             bool external = false) {
  return Owned<CFStringRef>(CFStringCreateWithBytes(kCFAllocatorDefault,
                                                    reinterpret_cast<const UInt8*>(bytes.data()),
                                                    CFIndex(bytes.size()), encoding, external));
}

// Takes the units as they are, including an unpaired surrogate, which is how the encoding tests
// get hold of text that has no UTF-8 form.
Owned<CFStringRef> fromUTF16(const std::u16string& text) {
  return Owned<CFStringRef>(CFStringCreateWithCharacters(
      kCFAllocatorDefault, reinterpret_cast<const UniChar*>(text.data()), CFIndex(text.size())));
}

// The whole string in encoding, or "<lost>" when a character cannot be encoded.
std::string bytesOf(CFStringRef string, CFStringEncoding encoding, bool external = false) {
  const CFRange all = CFRangeMake(0, CFStringGetLength(string));
  CFIndex size = 0;
  // With no buffer this pass only measures: it returns the UTF-16 units it could convert and puts
  // the byte count in size. A loss byte of 0 makes conversion stop at the first character the
  // encoding lacks, so a count below the length means something would be lost.
  const CFIndex counted = CFStringGetBytes(string, all, encoding, 0, external, nullptr, 0, &size);
  if (counted != all.length) return "<lost>";
  std::string bytes(size_t(size), '\0');
  // The limit is passed by value before size is written again, so one variable can serve as both.
  CFStringGetBytes(string, all, encoding, 0, external, reinterpret_cast<UInt8*>(bytes.data()), size,
                   &size);
  return bytes;
}

// bytes is a std::string because several rows contain zero bytes; those rows give a length, as a
// plain literal would end at its first zero.
struct DecodeCase {
  const char* name;
  std::string bytes;
  CFStringEncoding encoding;
  bool external;
  std::u16string text;
};

// The external flag changes UTF-16 as well as the mark: without one, external data reads as
// big-endian and other data in host order, which these rows expect to be little-endian. In the
// big-endian row D8 3D DE 00 is one surrogate pair, so six bytes give three units for two
// characters.
TEST(CFString_Encoding, DecodesEachEncoding) {
  const DecodeCase cases[] = {
      {"ascii", "plain", kCFStringEncodingASCII, false, u"plain"},
      {"utf8 two byte", "caf\xC3\xA9", kCFStringEncodingUTF8, false, u"caf\u00E9"},
      {"utf8 three byte", "\xE2\x82\xAC", kCFStringEncodingUTF8, false, u"\u20AC"},
      {"utf8 non-BMP", "\xF0\x9F\x98\x80", kCFStringEncodingUTF8, false, u"\U0001F600"},
      {"utf8 bom dropped when external", "\xEF\xBB\xBFx", kCFStringEncodingUTF8, true, u"x"},
      {"utf8 bom kept otherwise", "\xEF\xBB\xBFx", kCFStringEncodingUTF8, false, u"\uFEFFx"},
      {"embedded zero", std::string("a\0b", 3), kCFStringEncodingUTF8, false,
       std::u16string(u"a\0b", 3)},
      {"latin1", "\xE9\xFF", kCFStringEncodingISOLatin1, false, u"\u00E9\u00FF"},
      {"macroman", "\x8E\xDB\xD5", kCFStringEncodingMacRoman, false, u"\u00E9\u20AC\u2019"},
      {"utf16be", std::string("\x00\x41\xD8\x3D\xDE\x00", 6), kCFStringEncodingUTF16BE, false,
       u"A\U0001F600"},
      {"utf16le", std::string("\x41\x00\xAC\x20", 4), kCFStringEncodingUTF16LE, false, u"A\u20AC"},
      {"utf16 big-endian bom", std::string("\xFE\xFF\x00\x41", 4), kCFStringEncodingUTF16, true,
       u"A"},
      {"utf16 little-endian bom", std::string("\xFF\xFE\x41\x00", 4), kCFStringEncodingUTF16, true,
       u"A"},
      {"utf16 external without bom is big-endian", std::string("\x00\x41", 2),
       kCFStringEncodingUTF16, true, u"A"},
      {"utf16 host order", std::string("\x41\x00", 2), kCFStringEncodingUTF16, false, u"A"},
      {"empty", "", kCFStringEncodingUTF8, false, u""},
  };
  for (const DecodeCase& c : cases) {
    Owned<CFStringRef> s = fromBytes(c.bytes, c.encoding, c.external);
    // Stops here on failure because utf16, unlike utf8, has no answer for a null string.
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_EQ(utf16(s.get()), c.text) << c.name;
    EXPECT_EQ(CFStringGetLength(s.get()), CFIndex(c.text.size())) << c.name;
  }
}

// The reverse of DecodeCase: text goes in as UTF-16 units and bytes is what bytesOf should return.
struct EncodeCase {
  const char* name;
  std::u16string text;
  CFStringEncoding encoding;
  bool external;
  std::string bytes;  // "<lost>" when it cannot be encoded
};

// Only plain UTF-16 with external set gains a byte order mark, FF FE on a little-endian host. The
// BE and LE encodings already name their order and get none, even though their rows set external
// too.
TEST(CFString_Encoding, EncodesEachEncoding) {
  const EncodeCase cases[] = {
      {"utf8 non-BMP", u"a\U0001F600", kCFStringEncodingUTF8, false, "a\xF0\x9F\x98\x80"},
      {"utf8 unpaired surrogate", u"a\xD800", kCFStringEncodingUTF8, false, "<lost>"},
      {"ascii", u"abc", kCFStringEncodingASCII, false, "abc"},
      {"ascii of non-ascii", u"\u00E9", kCFStringEncodingASCII, false, "<lost>"},
      {"latin1", u"\u00E9", kCFStringEncodingISOLatin1, false, "\xE9"},
      {"latin1 of euro", u"\u20AC", kCFStringEncodingISOLatin1, false, "<lost>"},
      {"macroman", u"\u00E9\u20AC", kCFStringEncodingMacRoman, false, "\x8E\xDB"},
      {"utf16be", u"A\u20AC", kCFStringEncodingUTF16BE, true, std::string("\x00\x41\x20\xAC", 4)},
      {"utf16le", u"A", kCFStringEncodingUTF16LE, true, std::string("\x41\x00", 2)},
      {"utf16 external has a host-order bom", u"A", kCFStringEncodingUTF16, true,
       std::string("\xFF\xFE\x41\x00", 4)},
      {"utf16 plain has none", u"A", kCFStringEncodingUTF16, false, std::string("\x41\x00", 2)},
  };
  for (const EncodeCase& c : cases) {
    Owned<CFStringRef> s = fromUTF16(c.text);
    EXPECT_EQ(bytesOf(s.get(), c.encoding, c.external), c.bytes) << c.name;
  }
}

// The UTF-16 trip sets external in both directions: the mark written by the encoder has to be
// consumed by the decoder, or the copy would start with an extra U+FEFF and differ.
TEST(CFString_Encoding, RoundTripsUTF8AndUTF16) {
  const std::u16string texts[] = {u"", u"x", u"\u00E9t\u00E9", u"\u4E2D\u6587",
                                  u"\U0001F600\U00010348z"};
  for (const std::u16string& text : texts) {
    Owned<CFStringRef> s = fromUTF16(text);
    Owned<CFStringRef> viaUTF8 =
        fromBytes(bytesOf(s.get(), kCFStringEncodingUTF8), kCFStringEncodingUTF8);
    Owned<CFStringRef> viaUTF16 =
        fromBytes(bytesOf(s.get(), kCFStringEncodingUTF16, true), kCFStringEncodingUTF16, true);
    EXPECT_TRUE(CFEqual(s.get(), viaUTF8.get()));
    EXPECT_TRUE(CFEqual(s.get(), viaUTF16.get()));
  }
}

// An overlong form spells a character in more bytes than it needs: C0 AF and E0 80 AF would both
// decode to 2F, the slash. ED A0 80 would be the surrogate D800, and F4 90 80 80 would be 110000,
// one past the last code point. A single bad sequence rejects the whole input, even after valid
// text such as the "ab" before the truncated one.
TEST(CFString_Encoding, RejectsMalformedInput) {
  const struct {
    const char* name;
    std::string bytes;
    CFStringEncoding encoding;
  } cases[] = {
      {"overlong slash", "\xC0\xAF", kCFStringEncodingUTF8},
      {"overlong three byte", "\xE0\x80\xAF", kCFStringEncodingUTF8},
      {"encoded surrogate", "\xED\xA0\x80", kCFStringEncodingUTF8},
      {"above U+10FFFF", "\xF4\x90\x80\x80", kCFStringEncodingUTF8},
      {"truncated sequence", "ab\xE2\x82", kCFStringEncodingUTF8},
      {"lone continuation", "\x80", kCFStringEncodingUTF8},
      {"five-byte form", "\xF8\x88\x80\x80\x80", kCFStringEncodingUTF8},
      {"bad continuation", "\xC3\x28", kCFStringEncodingUTF8},
      {"ascii high byte", "a\x80", kCFStringEncodingASCII},
      {"odd utf16 length", std::string("\x00\x41\x00", 3), kCFStringEncodingUTF16BE},
      {"unknown encoding", "abc", 0x7777},
  };
  for (const auto& c : cases) EXPECT_EQ(fromBytes(c.bytes, c.encoding), nullptr) << c.name;
  // Creation from a C string applies the same check, and a null pointer gives null.
  EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "\xC3", kCFStringEncodingUTF8), nullptr);
  EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, nullptr, kCFStringEncodingUTF8),
            nullptr);
}

// bufferSize includes the terminating zero: U+00E9 is two bytes in UTF-8, so 3 fits and 2 fails,
// while in Latin-1 it is one byte and 2 is enough.
TEST(CFString_GetCString, FailsWhenTheTextAndItsZeroDoNotFit) {
  const struct {
    const char* name;
    std::u16string text;
    CFStringEncoding encoding;
    CFIndex bufferSize;
    bool ok;
    std::string result;
  } cases[] = {
      {"exact fit", u"abc", kCFStringEncodingUTF8, 4, true, "abc"},
      {"one byte short", u"abc", kCFStringEncodingUTF8, 3, false, ""},
      {"multibyte exact fit", u"\u00E9", kCFStringEncodingUTF8, 3, true, "\xC3\xA9"},
      {"multibyte one short", u"\u00E9", kCFStringEncodingUTF8, 2, false, ""},
      {"size one holds the empty string", u"", kCFStringEncodingUTF8, 1, true, ""},
      {"ascii of non-ascii", u"\u00E9", kCFStringEncodingASCII, 16, false, ""},
      {"latin1", u"\u00E9", kCFStringEncodingISOLatin1, 2, true, "\xE9"},
      {"macroman", u"\u2122", kCFStringEncodingMacRoman, 2, true, "\xAA"},
      {"utf16 is not a C string", u"a", kCFStringEncodingUTF16, 16, false, ""},
  };
  for (const auto& c : cases) {
    Owned<CFStringRef> s = fromUTF16(c.text);
    char buffer[16];
    // The filler proves that the terminator comes from the call. A failing row expects "", so even
    // then the call must put a zero in the first byte.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(bool(CFStringGetCString(s.get(), buffer, c.bufferSize, c.encoding)), c.ok) << c.name;
    EXPECT_EQ(std::string(buffer), c.result) << c.name;
  }
  Owned<CFStringRef> s = fromUTF16(u"abc");
  char untouched = 'x';
  // With size 0 there is no room even for the zero, so the byte must stay as it was.
  EXPECT_FALSE(CFStringGetCString(s.get(), &untouched, 0, kCFStringEncodingUTF8));
  EXPECT_EQ(untouched, 'x');
}

// In UTF-8 the characters take 1, 2, 4 and 1 bytes. A limit of 6 holds the first two, 3 bytes in
// all, but not the next 4, so 2 units are converted. The loss byte replaces units, not characters,
// so the surrogate pair becomes two question marks and the count still reaches 5.
TEST(CFString_GetBytes, StopsAtTheBufferEndOrSubstitutesTheLossByte) {
  Owned<CFStringRef> s = fromUTF16(u"a\u00E9\U0001F600z");  // 5 UTF-16 units
  const CFIndex length = CFStringGetLength(s.get());
  ASSERT_EQ(length, 5);
  const struct {
    const char* name;
    CFStringEncoding encoding;
    UInt8 lossByte;
    CFIndex bufferSize;
    CFIndex converted;
    std::string bytes;
  } cases[] = {
      {"all of it", kCFStringEncodingUTF8, 0, 16, 5, "a\xC3\xA9\xF0\x9F\x98\x80z"},
      {"no partial character", kCFStringEncodingUTF8, 0, 2, 1, "a"},
      {"no half surrogate pair", kCFStringEncodingUTF8, 0, 6, 2, "a\xC3\xA9"},
      {"stops at the unencodable", kCFStringEncodingASCII, 0, 16, 1, "a"},
      {"loss byte per unit", kCFStringEncodingASCII, '?', 16, 5, "a???z"},
      {"latin1 with loss byte", kCFStringEncodingISOLatin1, '?', 16, 5, "a\xE9??z"},
  };
  for (const auto& c : cases) {
    UInt8 buffer[16] = {};
    // Starts at an impossible size, so a call that never sets it can't pass for one that wrote
    // nothing.
    CFIndex used = -1;
    EXPECT_EQ(CFStringGetBytes(s.get(), CFRangeMake(0, length), c.encoding, c.lossByte, false,
                               buffer, c.bufferSize, &used),
              c.converted)
        << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size_t(used)), c.bytes) << c.name;
  }
  // The range would end at 3 + 5 = 8 in a string of 5 units; it is refused as a whole, not cut to
  // what exists.
  EXPECT_EQ(CFStringGetBytes(s.get(), CFRangeMake(3, 5), kCFStringEncodingUTF8, 0, false, nullptr,
                             0, nullptr),
            0);
}

// The pointer leads into the string's own storage, so it is not freed and must not outlive the
// string. Null is a normal answer: it comes back when the text isn't pure ASCII but ASCII is asked
// for, for UTF-16, and for a mutable string even with the same text.
TEST(CFString_GetCStringPtr, PointsIntoImmutableStringsOnly) {
  Owned<CFStringRef> ascii = makeString("plain");
  Owned<CFStringRef> accented = makeString("caf\xC3\xA9");
  EXPECT_STREQ(CFStringGetCStringPtr(ascii.get(), kCFStringEncodingUTF8), "plain");
  EXPECT_STREQ(CFStringGetCStringPtr(ascii.get(), kCFStringEncodingASCII), "plain");
  EXPECT_STREQ(CFStringGetCStringPtr(accented.get(), kCFStringEncodingUTF8), "caf\xC3\xA9");
  EXPECT_EQ(CFStringGetCStringPtr(accented.get(), kCFStringEncodingASCII), nullptr);
  EXPECT_EQ(CFStringGetCStringPtr(ascii.get(), kCFStringEncodingUTF16), nullptr);
  Owned<CFMutableStringRef> changing(
      CFStringCreateMutableCopy(kCFAllocatorDefault, 0, ascii.get()));
  EXPECT_EQ(CFStringGetCStringPtr(changing.get(), kCFStringEncodingUTF8), nullptr);
}

TEST(CFString_Constant, SameTextGivesTheSameImmortalObject) {
  CFStringRef first = CFSTR("velmor constant");
  EXPECT_EQ(first, CFSTR("velmor constant"));
  EXPECT_NE(first, CFSTR("velmor other"));
  // These releases have no matching retain. An ordinary object would be gone after them, yet the
  // constant must still be readable below.
  CFRelease(first);
  CFRelease(first);
  EXPECT_EQ(utf8(first), "velmor constant");
  // The bound of 2^40 is far above what real retains would reach, so the count has to be a fixed,
  // immortal one.
  EXPECT_GT(CFGetRetainCount(first), CFIndex(1) << 40);

  std::vector<std::thread> threads;
  std::vector<CFStringRef> seen(8);
  std::vector<const char*> text(8);
  for (size_t i = 0; i < seen.size(); ++i) {
    // The threads share one CFSTR site and can meet in its first lookup. Each writes only its own
    // slot, and the vectors were sized beforehand so no slot moves, which is why no lock is
    // needed.
    threads.emplace_back([&seen, &text, i] {
      seen[i] = CFSTR("velmor raced constant");
      text[i] = CFStringGetCStringPtr(seen[i], kCFStringEncodingUTF8);
    });
  }
  // Joining comes first because it makes the threads' writes visible to the checks below.
  for (std::thread& t : threads) t.join();
  // A set drops duplicates, so size 1 means that the eight threads got one object, and the next
  // line that they got one text buffer.
  EXPECT_EQ(std::set<CFStringRef>(seen.begin(), seen.end()).size(), 1u);
  EXPECT_EQ(std::set<const char*>(text.begin(), text.end()).size(), 1u);
  EXPECT_STREQ(text[0], "velmor raced constant");
}

// Reaches the same three characters by three routes: UTF-8, Latin-1, and a mutable string built
// from two appends in different encodings. Equal objects must hash alike, or a dictionary would
// miss a key that was built another way.
TEST(CFString_Equality, EqualTextIsEqualWithTheSameHash) {
  Owned<CFStringRef> fromUTF8 = makeString("\xC3\xA9t\xC3\xA9");
  Owned<CFStringRef> fromLatin1 = fromBytes("\xE9t\xE9", kCFStringEncodingISOLatin1);
  Owned<CFMutableStringRef> built(CFStringCreateMutable(kCFAllocatorDefault, 0));
  CFStringAppendCString(built.get(), "\xC3\xA9t", kCFStringEncodingUTF8);
  CFStringAppendCharacters(built.get(), reinterpret_cast<const UniChar*>(u"\u00E9"), 1);
  // The list needs one element type, so the mutable reference is converted to CFStringRef.
  for (CFStringRef other : {CFStringRef(fromLatin1.get()), CFStringRef(built.get())}) {
    EXPECT_TRUE(CFEqual(fromUTF8.get(), other));
    EXPECT_EQ(CFHash(fromUTF8.get()), CFHash(other));
  }
  Owned<CFStringRef> different = makeString("ete");
  EXPECT_FALSE(CFEqual(fromUTF8.get(), different.get()));
  EXPECT_EQ(CFGetTypeID(fromUTF8.get()), CFStringGetTypeID());
}

// expected is the result for a against b; the test derives the opposite direction from it.
struct CompareCase {
  std::u16string a;
  std::u16string b;
  CFStringCompareFlags options;
  CFComparisonResult expected;
};

// Numeric comparison takes a run of digits as one number: 10 beats 9, and 010 equals 10. The very
// long rows exceed 64 bits, so parsing into an integer would overflow and give a wrong order.
// U+00D7 and U+00F7 lie 0x20 apart like Latin-1 letter pairs, but they are signs and must not
// fold. U+FF5E sorts after U+1F600 because the latter starts with the unit D83D.
TEST(CFString_Compare, OrdersByTheOptions) {
  const CompareCase cases[] = {
      {u"abc", u"abc", 0, kCFCompareEqualTo},
      {u"abc", u"abd", 0, kCFCompareLessThan},
      {u"ab", u"abc", 0, kCFCompareLessThan},
      {u"b", u"abc", 0, kCFCompareGreaterThan},
      {u"ABC", u"abc", 0, kCFCompareLessThan},
      {u"ABC", u"abc", kCFCompareCaseInsensitive, kCFCompareEqualTo},
      {u"\u00C9T\u00C9", u"\u00E9t\u00E9", kCFCompareCaseInsensitive, kCFCompareEqualTo},
      {u"\u00D7", u"\u00F7", kCFCompareCaseInsensitive, kCFCompareLessThan},
      {u"\uFF5E", u"\U0001F600", 0, kCFCompareGreaterThan},  // UTF-16 order, not code points
      {u"file9", u"file10", 0, kCFCompareGreaterThan},
      {u"file9", u"file10", kCFCompareNumerically, kCFCompareLessThan},
      {u"file010", u"file10", kCFCompareNumerically, kCFCompareEqualTo},
      {u"v2.10", u"v2.9", kCFCompareNumerically, kCFCompareGreaterThan},
      {u"99999999999999999999999", u"100000000000000000000000", kCFCompareNumerically,
       kCFCompareLessThan},
      {u"File9.TXT", u"file10.txt", kCFCompareNumerically | kCFCompareCaseInsensitive,
       kCFCompareLessThan},
      {u"", u"", 0, kCFCompareEqualTo},
      {u"", u"a", 0, kCFCompareLessThan},
  };
  for (const CompareCase& c : cases) {
    Owned<CFStringRef> a = fromUTF16(c.a);
    Owned<CFStringRef> b = fromUTF16(c.b);
    EXPECT_EQ(CFStringCompare(a.get(), b.get(), c.options), c.expected)
        << utf8(a.get()) << " vs " << utf8(b.get()) << " options " << c.options;
    // The results are -1, 0 and 1, so negating one gives the answer for swapped operands; an
    // ordering that isn't symmetric fails here.
    EXPECT_EQ(CFStringCompare(b.get(), a.get(), c.options), -c.expected) << utf8(a.get());
  }
}

// The range applies to the first string only. Units 2 to 6 are HELLO, equal when case is ignored;
// one unit fewer gives HELL, a prefix of the other string and therefore less.
TEST(CFString_Compare, ComparesOnlyTheGivenRange) {
  Owned<CFStringRef> s = makeString("xxHELLOyy");
  Owned<CFStringRef> hello = makeString("hello");
  EXPECT_EQ(CFStringCompareWithOptions(s.get(), hello.get(), CFRangeMake(2, 5),
                                       kCFCompareCaseInsensitive),
            kCFCompareEqualTo);
  EXPECT_EQ(CFStringCompareWithOptions(s.get(), hello.get(), CFRangeMake(2, 4),
                                       kCFCompareCaseInsensitive),
            kCFCompareLessThan);
  // A range outside the string compares as the empty string.
  EXPECT_EQ(CFStringCompareWithOptions(s.get(), hello.get(), CFRangeMake(8, 5), 0),
            kCFCompareLessThan);
}

// Anchored ties the match to the start of the range, or to its end when combined with backwards:
// "bc" then matches at 7 in the nine units. A search from 1 over 8 units skips the match at 0 and
// finds 6, but over 4 units it sees only bcAB. An empty needle is not found.
TEST(CFString_Find, HonoursBackwardsAnchoredAndCase) {
  Owned<CFStringRef> s = makeString("abcABCabc");
  const struct {
    const char* find;
    CFStringCompareFlags options;
    CFRange range;
    CFIndex location;  // kCFNotFound when not found
  } cases[] = {
      {"abc", 0, {0, 9}, 0},
      {"abc", kCFCompareBackwards, {0, 9}, 6},
      {"ABC", 0, {0, 9}, 3},
      {"ABC", kCFCompareCaseInsensitive, {0, 9}, 0},
      {"ABC", kCFCompareCaseInsensitive | kCFCompareBackwards, {0, 9}, 6},
      {"bc", kCFCompareAnchored, {0, 9}, kCFNotFound},
      {"ab", kCFCompareAnchored, {0, 9}, 0},
      {"bc", kCFCompareAnchored | kCFCompareBackwards, {0, 9}, 7},
      {"ab", kCFCompareAnchored | kCFCompareBackwards, {0, 9}, kCFNotFound},
      {"abc", 0, {1, 8}, 6},
      {"abc", 0, {1, 4}, kCFNotFound},
      {"", 0, {0, 9}, kCFNotFound},
      {"abcABCabcX", 0, {0, 9}, kCFNotFound},
      {"abc", 0, {5, 9}, kCFNotFound},  // range past the end
  };
  for (const auto& c : cases) {
    Owned<CFStringRef> needle = makeString(c.find);
    // -7 is neither a valid index nor kCFNotFound, so a success that leaves the range unset is
    // caught.
    CFRange found = CFRangeMake(-7, -7);
    const bool ok = CFStringFindWithOptions(s.get(), needle.get(), c.range, c.options, &found);
    EXPECT_EQ(ok, c.location != kCFNotFound) << c.find << " options " << c.options;
    if (ok) {
      EXPECT_EQ(found.location, c.location) << c.find << " options " << c.options;
      // strlen gives the length in units only because the needles are ASCII.
      EXPECT_EQ(found.length, CFIndex(std::strlen(c.find)));
    }
  }
  Owned<CFStringRef> needle = makeString("ABC");
  EXPECT_EQ(CFStringFind(s.get(), needle.get(), 0).location, 3);
}

// The whole string counts as both its own prefix and suffix, while an empty part counts as
// neither. Case matters, and a part longer than the string simply fails to match.
TEST(CFString_HasPrefixSuffix, MatchAtTheEndsOnly) {
  Owned<CFStringRef> s = makeString("com.velmor.driver");
  const struct {
    const char* part;
    bool prefix;
    bool suffix;
  } cases[] = {
      {"com.", true, false},    {"driver", false, true},
      {"velmor", false, false}, {"com.velmor.driver", true, true},
      {"COM.", false, false},   {"com.velmor.driver.x", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    Owned<CFStringRef> part = makeString(c.part);
    EXPECT_EQ(bool(CFStringHasPrefix(s.get(), part.get())), c.prefix) << c.part;
    EXPECT_EQ(bool(CFStringHasSuffix(s.get(), part.get())), c.suffix) << c.part;
  }
}

// Values outside 32 bits stop at the nearest limit instead of wrapping. Text without a number
// gives 0, so a caller can't tell it from a real zero. Leading tabs and newlines are skipped, but
// a space between sign and digit ends the parse.
TEST(CFString_GetIntValue, ReadsLeadingDecimalDigits) {
  const struct {
    const char* text;
    SInt32 value;
  } cases[] = {
      {"42", 42},
      {"  -17abc", -17},
      {"+5", 5},
      {"abc", 0},
      {"", 0},
      {"2147483647", INT32_MAX},
      {"99999999999", INT32_MAX},
      {"-99999999999", INT32_MIN},
      {"-2147483648", INT32_MIN},
      {"\t\n7", 7},
      {"- 3", 0},
  };
  for (const auto& c : cases) {
    Owned<CFStringRef> s = makeString(c.text);
    EXPECT_EQ(CFStringGetIntValue(s.get()), c.value) << c.text;
  }
}

TEST(CFString_Mutable, AppendsAndLeavesImmutableStringsAlone) {
  Owned<CFMutableStringRef> s(CFStringCreateMutable(kCFAllocatorDefault, 0));
  Owned<CFStringRef> part = makeString("ab");
  CFStringAppend(s.get(), part.get());
  CFStringAppendCString(s.get(), "\xE9", kCFStringEncodingISOLatin1);
  CFStringAppendCharacters(s.get(), reinterpret_cast<const UniChar*>(u"\U0001F600"), 2);
  // Appending a string to itself must use the length from before the call: 5 units become 10,
  // although the source is the buffer being extended.
  CFStringAppend(s.get(), s.get());
  EXPECT_EQ(utf16(s.get()), u"ab\u00E9\U0001F600ab\u00E9\U0001F600");

  // The append must change nothing, as other holders may share this immutable object.
  CFStringAppend(const_cast<CFMutableStringRef>(part.get()), part.get());
  EXPECT_EQ(utf8(part.get()), "ab");

  // Copying an immutable string shares it; copying a mutable one snapshots it.
  Owned<CFStringRef> sameObject(CFStringCreateCopy(kCFAllocatorDefault, part.get()));
  EXPECT_EQ(sameObject.get(), part.get());
  Owned<CFStringRef> snapshot(CFStringCreateCopy(kCFAllocatorDefault, s.get()));
  CFStringAppendCString(s.get(), "more", kCFStringEncodingUTF8);
  // Still 10 units: the text appended after the copy must not reach the snapshot.
  EXPECT_EQ(CFStringGetLength(snapshot.get()), 10);
  // A non-null pointer shows the snapshot is immutable, since mutable strings give null here.
  EXPECT_NE(CFStringGetCStringPtr(snapshot.get(), kCFStringEncodingUTF8), nullptr);
}

TEST(CFString_Substring, TakesValidRangesOnly) {
  Owned<CFStringRef> s = makeString("abcdef");
  Owned<CFStringRef> middle(
      CFStringCreateWithSubstring(kCFAllocatorDefault, s.get(), CFRangeMake(1, 3)));
  EXPECT_EQ(utf8(middle.get()), "bcd");
  // {4, 3} would end at 7, past the 6 units. {7, 0} is empty but starts beyond the end. {LONG_MAX,
  // 2} would overflow if location and length were added before checking.
  const CFRange invalid[] = {{-1, 2}, {4, 3}, {0, -1}, {7, 0}, {LONG_MAX, 2}};
  for (CFRange r : invalid) {
    EXPECT_EQ(CFStringCreateWithSubstring(kCFAllocatorDefault, s.get(), r), nullptr) << r.location;
  }
  // One past the last unit reads as 0 instead of failing, so 0 alone doesn't tell the end from a
  // stored zero.
  EXPECT_EQ(CFStringGetCharacterAtIndex(s.get(), 6), 0);
  EXPECT_EQ(CFStringGetCharacterAtIndex(s.get(), 5), 'f');
}

// The bound is a worst case per UTF-16 unit, 3 bytes for UTF-8, so 10 units give 30. A surrogate
// pair needs 4 bytes for its two units and stays below that. A product that would overflow, or a
// negative length, gives kCFNotFound.
TEST(CFString_MaximumSize, BoundsEveryEncoding) {
  const struct {
    CFIndex length;
    CFStringEncoding encoding;
    CFIndex size;
  } cases[] = {
      {10, kCFStringEncodingUTF8, 30},
      {10, kCFStringEncodingASCII, 10},
      {10, kCFStringEncodingUTF16, 20},
      {10, kCFStringEncodingMacRoman, 10},
      {LONG_MAX, kCFStringEncodingUTF8, kCFNotFound},
      {-1, kCFStringEncodingUTF8, kCFNotFound},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(c.length, c.encoding), c.size) << c.length;
  }
  // Three units allow 9 bytes; the real text takes 4 + 3 = 7.
  Owned<CFStringRef> s = fromUTF16(u"\U0001F600\u20AC");
  EXPECT_LE(CFIndex(bytesOf(s.get(), kCFStringEncodingUTF8).size()),
            CFStringGetMaximumSizeForEncoding(CFStringGetLength(s.get()), kCFStringEncodingUTF8));
}

}  // namespace

/*
 * Tests reading, writing, validating and deep-copying property lists in the XML and binary
 * formats. Most tests go through parse and serialize, which wrap the library calls, take care of
 * ownership and reduce errors to a code; parse also checks that a result and an error never come
 * together. Valid trees come from sample, and binary input that no proper writer would produce is
 * assembled byte by byte with binaryPlist and arrayObject. The groups cover round trips, accepted
 * and rejected input, truncation and corruption, extreme nesting, unwritable objects, and the
 * mutability of what is returned.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "DecimalCommaLocale.h"

namespace {

// CFDataCreate copies the bytes, so the result may outlive the string.
Owned<CFDataRef> dataOf(const std::string& bytes) {
  return Owned<CFDataRef>(CFDataCreate(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes.data()), CFIndex(bytes.size())));
}

// Zero in format means the reader reported none, since the real format constants are all non-zero;
// zero in errorCode means there was no error.
struct Parsed {
  Owned<CFTypeRef> plist;
  CFPropertyListFormat format = 0;
  CFIndex errorCode = 0;
};

Parsed parse(const std::string& bytes, CFOptionFlags options = kCFPropertyListImmutable) {
  Parsed result;
  CFErrorRef error = nullptr;
  // The temporary data object lives until the end of this statement, long enough for the call.
  result.plist.reset(CFPropertyListCreateWithData(kCFAllocatorDefault, dataOf(bytes).get(), options,
                                                  &result.format, &error));
  if (error != nullptr) {
    result.errorCode = CFErrorGetCode(error);
    EXPECT_TRUE(CFEqual(CFErrorGetDomain(error), kCFErrorDomainCocoa));
    CFRelease(error);
  }
  // Checked on every parse: failure must come with an error and success without one, so tests may
  // look at either.
  EXPECT_EQ(result.plist == nullptr, result.errorCode != 0);
  return result;
}

// The encoded property list, or "" when it cannot be written.
std::string serialize(CFTypeRef plist, CFPropertyListFormat format, CFIndex* errorCode = nullptr) {
  CFErrorRef error = nullptr;
  Owned<CFDataRef> data(CFPropertyListCreateData(kCFAllocatorDefault, plist, format, 0, &error));
  // Written on success too, as 0, so a caller never sees a stale code.
  if (errorCode != nullptr) *errorCode = error ? CFErrorGetCode(error) : 0;
  if (error != nullptr) CFRelease(error);
  if (data == nullptr) return "";
  // The length is passed because binary output contains zero bytes, which would end a C string
  // early.
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data.get())),
                     size_t(CFDataGetLength(data.get())));
}

// Wraps a body in a valid header and footer, so when parsing fails the body is to blame. The
// DOCTYPE only names a DTD; one with declarations inside it is among the rejected inputs.
std::string xmlDocument(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist SYSTEM \"PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n" +
         body + "\n</plist>\n";
}

Owned<CFDictionaryRef> dictionary(
    std::initializer_list<std::pair<const char*, CFTypeRef>> entries) {
  Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  // The dictionary retains keys and values, so the temporary key string may go at once and callers
  // keep ownership of their values. Entries go in one by one, in the order given, which the
  // round-trip test later compares through descriptions.
  for (const auto& [key, value] : entries)
    CFDictionarySetValue(dict.get(), makeString(key).get(), value);
  // Hands over the single reference under the immutable type, without a copy or an extra retain.
  return Owned<CFDictionaryRef>(dict.release());
}

Owned<CFArrayRef> array(std::initializer_list<CFTypeRef> values) {
  // CFArrayCreate wants a contiguous array of untyped pointers. The items are retained, so the
  // caller still releases its own references.
  std::vector<const void*> items(values.begin(), values.end());
  return Owned<CFArrayRef>(CFArrayCreate(kCFAllocatorDefault, items.data(), CFIndex(items.size()),
                                         &kCFTypeArrayCallBacks));
}

// A tree holding every property-list type.
Owned<CFDictionaryRef> sample() {
  const UInt8 blobBytes[] = {0, 1, 2, 0xFF};
  Owned<CFDataRef> blob(CFDataCreate(kCFAllocatorDefault, blobBytes, 4));
  Owned<CFDataRef> empty(CFDataCreate(kCFAllocatorDefault, nullptr, 0));
  // A whole number of seconds, because the date text in XML has no fraction and the tree must
  // survive both formats unchanged.
  Owned<CFDateRef> when(CFDateCreate(kCFAllocatorDefault, 600000000.0));
  Owned<CFNumberRef> count = makeInt(42);
  Owned<CFNumberRef> negative = makeInt(-7);
  // The two ends of the signed 64-bit range, where a narrower integer or a detour through double
  // would lose digits.
  Owned<CFNumberRef> largest = makeInt(std::numeric_limits<long long>::max());
  Owned<CFNumberRef> smallest = makeInt(std::numeric_limits<long long>::min());
  // 0.1 has no exact binary form, so the XML writer must print enough digits to get the same
  // double back.
  Owned<CFNumberRef> ratio = makeDouble(0.1);
  Owned<CFNumberRef> half = makeDouble(-1.5);
  // Mixes two-byte and four-byte UTF-8 with characters XML has to escape. The "c" is spelled \x63
  // because a plain c after \xAF would be read as one more hexadecimal digit.
  Owned<CFStringRef> text = makeString("Velmor \xC3\xBCn\xC3\xAF\x63ode \xF0\x9F\x98\x80 <&>");
  Owned<CFDictionaryRef> inner = dictionary({{"inner", CFSTR("x")}});
  Owned<CFArrayRef> none = array({});
  Owned<CFArrayRef> list = array({CFSTR("a"), count.get(), none.get(), inner.get()});
  Owned<CFArrayRef> deepest = array({half.get(), kCFBooleanFalse});
  Owned<CFDictionaryRef> deeper = dictionary({{"deepest", deepest.get()}});
  Owned<CFDictionaryRef> nested = dictionary({{"deeper", deeper.get()}});
  // Includes an empty key and empty containers as well as ordinary values. The dictionary retains
  // everything, so the local owners may go when the function returns.
  return dictionary({{"name", text.get()},
                     {"count", count.get()},
                     {"negative", negative.get()},
                     {"largest", largest.get()},
                     {"smallest", smallest.get()},
                     {"ratio", ratio.get()},
                     {"enabled", kCFBooleanTrue},
                     {"disabled", kCFBooleanFalse},
                     {"blob", blob.get()},
                     {"empty data", empty.get()},
                     {"when", when.get()},
                     {"list", list.get()},
                     {"nested", nested.get()},
                     {"", CFSTR("empty key")}});
}

// A binary property list of the given objects, with 4-byte offsets and references.
std::string binaryPlist(const std::vector<std::string>& objects, uint64_t top = 0) {
  // The layout is header, objects, offset table, then a 32-byte trailer. For one single-byte
  // object, the object sits at 8, the table at 9, and the whole is 9 + 4 + 32 = 45 bytes. Neither
  // the objects nor the top index are checked, so tests can build broken files.
  std::string out = "bplist00";
  std::vector<uint32_t> offsets;
  for (const std::string& object : objects) {
    // Taken before the object is appended, so it is the position of the object's first byte.
    offsets.push_back(uint32_t(out.size()));
    out += object;
  }
  // Writes the most significant byte first, as the format requires.
  auto bigEndian = [&out](uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += char(value >> (8 * i));
  };
  const uint64_t table = out.size();
  for (uint32_t offset : offsets) bigEndian(offset, 4);
  // The trailer: six unused bytes, the offset size and the reference size (both 4), then the
  // object count, the top object's index and the table's position in eight bytes each. Together 6
  // + 1 + 1 + 24 = 32.
  out += std::string(6, '\0');
  out += '\x04';
  out += '\x04';
  bigEndian(objects.size(), 8);
  bigEndian(top, 8);
  bigEndian(table, 8);
  return out;
}

// Encodes an array as a marker followed by four-byte object indexes. A single reference to object
// 7 becomes A1 00 00 00 07.
std::string arrayObject(const std::vector<uint32_t>& refs) {
  std::string object;
  if (refs.size() < 15) {
    object += char(0xA0 | refs.size());
  } else {
    // A low half of F says that the count follows as an integer object, and 12 marks a four-byte
    // integer. 3000 references give AF 12 00 00 0B B8 before the indexes.
    object += "\xAF\x12";
    for (int i = 3; i >= 0; --i) object += char(refs.size() >> (8 * i));
  }
  for (uint32_t ref : refs) {
    for (int i = 3; i >= 0; --i) object += char(ref >> (8 * i));
  }
  return object;
}

TEST(PropertyList_RoundTrip, BothFormatsGiveEqualTrees) {
  Owned<CFDictionaryRef> original = sample();
  const CFPropertyListFormat formats[] = {kCFPropertyListXMLFormat_v1_0,
                                          kCFPropertyListBinaryFormat_v1_0};
  for (CFPropertyListFormat format : formats) {
    const std::string bytes = serialize(original.get(), format);
    ASSERT_FALSE(bytes.empty()) << format;
    Parsed back = parse(bytes);
    ASSERT_NE(back.plist, nullptr) << format;
    // The reader is not told the format, so this checks that it was recognised from the bytes.
    EXPECT_EQ(back.format, format);
    EXPECT_TRUE(CFEqual(back.plist.get(), original.get())) << description(back.plist.get());
    // Keys keep the order they were written in.
    EXPECT_EQ(description(back.plist.get()), description(original.get()));
  }
  // A search from position 0 backwards can match only at the start, so a result of 0 means the
  // output begins with this text.
  EXPECT_EQ(serialize(original.get(), kCFPropertyListXMLFormat_v1_0).rfind("<?xml", 0), 0u);
  EXPECT_EQ(serialize(original.get(), kCFPropertyListBinaryFormat_v1_0).rfind("bplist00", 0), 0u);
}

TEST(PropertyList_RoundTrip, ReadsWhatOtherWritersProduce) {
  // Uses things this library's own writer need not produce: comments, numeric character
  // references, tabs and self-closed elements. In "Entity", &#x41; is A and &#66; is B, giving
  // <A&B>.
  const std::string xml = xmlDocument(
      "<dict>\n\t<key>CFBundleIdentifier</key>\n\t<string>com.velmor.driver</string>\n"
      "\t<!-- a comment -->\n\t<key>Ratio</key><real>2.5</real>\n"
      "\t<key>Entity</key><string>&lt;&#x41;&amp;&#66;&gt;</string>\n"
      "\t<key>Flag</key><true/>\n\t<key>Data</key><data>AAEC/w==</data>\n"
      "\t<key>When</key><date>2001-01-01T00:01:00Z</date>\n"
      "\t<key>Empty</key><array/>\n</dict>");
  // The three bytes in front are the UTF-8 byte order mark, which some editors add.
  Parsed parsed = parse("\xEF\xBB\xBF" + xml);
  ASSERT_NE(parsed.plist, nullptr);
  auto dict = CFDictionaryRef(parsed.plist.get());
  EXPECT_EQ(utf8(CFStringRef(CFDictionaryGetValue(dict, CFSTR("CFBundleIdentifier")))),
            "com.velmor.driver");
  EXPECT_EQ(utf8(CFStringRef(CFDictionaryGetValue(dict, CFSTR("Entity")))), "<A&B>");
  // The booleans are single shared objects, so comparing pointers is enough.
  EXPECT_EQ(CFDictionaryGetValue(dict, CFSTR("Flag")), kCFBooleanTrue);
  EXPECT_EQ(CFDataGetLength(CFDataRef(CFDictionaryGetValue(dict, CFSTR("Data")))), 4);
  // Absolute time counts from the start of 2001 in UTC, so one minute past midnight is 60.
  EXPECT_EQ(CFDateGetAbsoluteTime(CFDateRef(CFDictionaryGetValue(dict, CFSTR("When")))), 60.0);
  EXPECT_EQ(CFArrayGetCount(CFArrayRef(CFDictionaryGetValue(dict, CFSTR("Empty")))), 0);
}

TEST(PropertyList_RoundTrip, KeepsUnsignedIntegersAboveInt64) {
  // The first value is the largest unsigned 64-bit integer and has the same bits as -1; the third
  // is one more than the largest signed one.
  Parsed parsed =
      parse(xmlDocument("<array><integer>18446744073709551615</integer><integer>-1</integer>"
                        "<integer>9223372036854775808</integer></array>"));
  ASSERT_NE(parsed.plist, nullptr);
  auto values = CFArrayRef(parsed.plist.get());
  auto largest = CFNumberRef(CFArrayGetValueAtIndex(values, 0));
  auto minusOne = CFNumberRef(CFArrayGetValueAtIndex(values, 1));
  EXPECT_EQ(description(largest), "18446744073709551615");
  EXPECT_EQ(description(CFArrayGetValueAtIndex(values, 2)), "9223372036854775808");
  // Comparing only the 64 stored bits would call these two equal.
  EXPECT_FALSE(CFEqual(largest, minusOne));
  int64_t bits = 0;
  // The value does not fit a signed integer, so the call reports false, yet it still stores the
  // bits. All ones read as unsigned give back the maximum.
  EXPECT_FALSE(CFNumberGetValue(largest, kCFNumberSInt64Type, &bits));
  EXPECT_EQ(uint64_t(bits), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(CFNumberGetType(largest), kCFNumberSInt64Type);

  for (CFPropertyListFormat format :
       {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
    Parsed back = parse(serialize(values, format));
    ASSERT_NE(back.plist, nullptr) << format;
    EXPECT_TRUE(CFEqual(back.plist.get(), values)) << description(back.plist.get());
  }
}

TEST(PropertyList_RoundTrip, BinaryKeepsFractionalSeconds) {
  // Before 2001 too, where the stored seconds are negative.
  for (CFAbsoluteTime at : {600000000.5, 3.75, 0.0, -1.0, -2.25, -819313199.875, -2147483648.0}) {
    Owned<CFDateRef> when(CFDateCreate(kCFAllocatorDefault, at));
    Parsed back = parse(serialize(when.get(), kCFPropertyListBinaryFormat_v1_0));
    ASSERT_NE(back.plist, nullptr) << at;
    // Exact comparison works because the fractions used are halves, quarters and eighths, which a
    // double holds exactly at these sizes.
    EXPECT_EQ(CFDateGetAbsoluteTime(CFDateRef(back.plist.get())), at);
  }
}

TEST(PropertyList_Locale, NumbersAreReadAndWrittenInTheCLocale) {
  // Both numbers are exact in binary, so a mismatch later points to the decimal separator and not
  // to rounding.
  Owned<CFNumberRef> half = makeDouble(1.5);
  Owned<CFNumberRef> small = makeDouble(-0.0625);
  Owned<CFArrayRef> numbers = array({half.get(), small.get()});
  DecimalCommaLocale comma;
  ASSERT_TRUE(comma.active()) << "no locale with a decimal comma; scripts/setup makes de_DE.UTF-8";

  // Under a decimal-comma locale, strtod would stop at the point and read 1.5 as 1, so a reader
  // relying on the global locale fails here.
  Parsed parsed = parse(xmlDocument("<array><real>1.5</real><real>-6.25e-2</real></array>"));
  ASSERT_NE(parsed.plist, nullptr);
  EXPECT_TRUE(CFEqual(parsed.plist.get(), numbers.get())) << description(parsed.plist.get());

  const std::string xml = serialize(numbers.get(), kCFPropertyListXMLFormat_v1_0);
  EXPECT_NE(xml.find("<real>1.5</real>"), std::string::npos) << xml;
  // Nothing else in this document contains a comma, so finding one means a number was written with
  // the locale's separator.
  EXPECT_EQ(xml.find(','), std::string::npos) << xml;
  Parsed back = parse(xml);
  ASSERT_NE(back.plist, nullptr);
  EXPECT_TRUE(CFEqual(back.plist.get(), numbers.get())) << description(back.plist.get());
}

TEST(PropertyList_Read, MutabilityOptionsDecideWhatCanChange) {
  const std::string xml = xmlDocument(
      "<dict><key>list</key><array><string>text</string></array>"
      "<key>blob</key><data>AAE=</data></dict>");
  const struct {
    CFOptionFlags options;
    bool mutableContainers;
    bool mutableLeaves;
  } cases[] = {
      {kCFPropertyListImmutable, false, false},
      {kCFPropertyListMutableContainers, true, false},
      {kCFPropertyListMutableContainersAndLeaves, true, true},
  };
  for (const auto& c : cases) {
    Parsed parsed = parse(xml, c.options);
    ASSERT_NE(parsed.plist, nullptr);
    // The casts are deliberate even where the object is immutable: the test calls the mutators
    // anyway and expects the object to stay as it was.
    auto dict = CFMutableDictionaryRef(const_cast<void*>(parsed.plist.get()));
    auto list = CFMutableArrayRef(const_cast<void*>(CFDictionaryGetValue(dict, CFSTR("list"))));
    auto text = CFMutableStringRef(const_cast<void*>(CFArrayGetValueAtIndex(list, 0)));
    auto blob = CFMutableDataRef(const_cast<void*>(CFDictionaryGetValue(dict, CFSTR("blob"))));
    CFDictionarySetValue(dict, CFSTR("added"), kCFBooleanTrue);
    CFArrayAppendValue(list, kCFBooleanTrue);
    CFStringAppend(text, CFSTR("!"));
    CFDataIncreaseLength(blob, 1);
    // The dictionary starts with 2 entries, the list with 1, the text with no "!" and the blob
    // with 2 bytes. Each grows by one only if the options made its kind mutable.
    EXPECT_EQ(CFDictionaryGetCount(dict), c.mutableContainers ? 3 : 2) << c.options;
    EXPECT_EQ(CFArrayGetCount(list), c.mutableContainers ? 2 : 1) << c.options;
    EXPECT_EQ(utf8(text), c.mutableLeaves ? "text!" : "text") << c.options;
    EXPECT_EQ(CFDataGetLength(blob), c.mutableLeaves ? 3 : 2) << c.options;
  }
}

TEST(PropertyList_Read, RejectsMalformedInput) {
  const std::string good = serialize(sample().get(), kCFPropertyListBinaryFormat_v1_0);
  // Byte strings containing zeros are built with an explicit length, or they would end early.
  // "truncated xml" cuts at 150: the header takes 108 characters and the body 43, so only the last
  // ">" of </dict> and the footer are lost. The garbage trailer replaces exactly the final 32
  // bytes, leaving the objects intact.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"whitespace", "  \n"},
      {"garbage", "hello, world"},
      {"truncated xml", xmlDocument("<dict><key>a</key><string>b</string></dict>").substr(0, 150)},
      {"unclosed root", "<plist version=\"1.0\"><dict><key>a</key><true/></dict>"},
      {"mismatched tags", xmlDocument("<array></dict>")},
      {"two roots", "<plist><true/></plist><plist><false/></plist>"},
      {"fragment", "<key>a</key><string>b</string>"},
      {"unknown element", xmlDocument("<widget/>")},
      {"non-string key", xmlDocument("<dict><integer>1</integer><string>x</string></dict>")},
      {"invalid utf8 string", xmlDocument("<string>\xC3</string>")},
      {"internal DTD subset",
       "<!DOCTYPE plist [<!ENTITY a \"b\">]><plist><string>&a;</string></plist>"},
      {"zero byte", std::string("<plist><string>a\0b</string></plist>", 36)},
      {"unknown binary version", "bplist15" + good.substr(8)},
      {"binary header only", "bplist00"},
      {"binary with garbage trailer", good.substr(0, good.size() - 32) + std::string(32, '\xFF')},
      {"binary uid", binaryPlist({"\x80\x01"})},
      {"binary top out of range", binaryPlist({"\x09"}, 5)},
      {"binary reference out of range", binaryPlist({arrayObject({7})})},
      {"binary string past the end", binaryPlist({"\x5F\x10\x7F"
                                                  "abc"})},
      {"binary key holding a zero character",
       binaryPlist({std::string("\xD1\0\0\0\x01\0\0\0\x02", 9),
                    std::string("\x53"
                                "a\0b",
                                4),
                    "\x09"})},
      {"binary utf16 holding a zero character", binaryPlist({std::string("\x62\0a\0\0", 5)})},
      // libplist would wrap these dates into other years.
      {"binary date after 2068", binaryPlist({std::string("\x33\x41\xE6\x5A\x0B\xC0\0\0\0", 9)})},
      {"binary date half a second before 2001",
       binaryPlist({std::string("\x33\xBF\xE0\0\0\0\0\0\0", 9)})},
      {"xml date in 2100", xmlDocument("<date>2100-01-01T00:00:00Z</date>")},
      {"xml date in 1900", xmlDocument("<date>1900-01-01T00:00:00Z</date>")},
  };
  for (const auto& c : cases) {
    Parsed parsed = parse(c.bytes);
    EXPECT_EQ(parsed.plist, nullptr) << c.name;
    // One code for all damage, whatever the format or cause, so callers have a single value to
    // test.
    EXPECT_EQ(parsed.errorCode, kCFPropertyListReadCorruptError) << c.name;
  }
  // Null data gives null, and the call must also cope with having nowhere to store a format or an
  // error.
  EXPECT_EQ(CFPropertyListCreateWithData(kCFAllocatorDefault, nullptr, 0, nullptr, nullptr),
            nullptr);
}

TEST(PropertyList_Read, RejectsMalformedScalarTextAndMisplacedKeys) {
  // Each body breaks a single rule inside a valid document. The integer limits are missed by one
  // on either side, and a case such as "AAE" fails because base64 comes in groups of four
  // characters. The last rows put keys and values in each other's places.
  const struct {
    const char* name;
    const char* body;
  } cases[] = {
      {"integer with letters", "<integer>12abc</integer>"},
      {"integer below INT64_MIN", "<integer>-9223372036854775809</integer>"},
      {"integer above UINT64_MAX", "<integer>18446744073709551616</integer>"},
      {"integer with a leading zero", "<integer>010</integer>"},
      {"hexadecimal integer", "<integer>0x10</integer>"},
      {"empty integer", "<integer></integer>"},
      {"integer without text", "<integer/>"},
      {"sign alone", "<integer>-</integer>"},
      {"space after the sign", "<integer>- 5</integer>"},
      {"integer through an entity", "<integer>&#49;2</integer>"},
      {"integer around a comment", "<integer>1<!-- x -->2</integer>"},
      {"real with a comma", "<real>1,5</real>"},
      {"real that is a word", "<real>abc</real>"},
      {"empty real", "<real></real>"},
      {"hexadecimal real", "<real>0x1p3</real>"},
      {"real beyond a double", "<real>1e400</real>"},
      {"exponent without digits", "<real>1e</real>"},
      {"point alone", "<real>.</real>"},
      {"date that is a word", "<date>garbage</date>"},
      {"date without its zone", "<date>2001-01-01T00:00:00</date>"},
      {"month 13", "<date>2001-13-01T00:00:00Z</date>"},
      {"30 February", "<date>2001-02-30T00:00:00Z</date>"},
      {"29 February of a common year", "<date>2001-02-29T00:00:00Z</date>"},
      {"hour 24", "<date>2001-01-01T24:00:00Z</date>"},
      {"fractional seconds", "<date>2001-01-01T00:00:00.5Z</date>"},
      {"date without text", "<date/>"},
      {"truncated base64", "<data>AAE</data>"},
      {"one base64 character", "<data>A</data>"},
      {"short padding", "<data>AA=</data>"},
      {"padding inside", "<data>AA==AA==</data>"},
      {"three padding characters", "<data>A===</data>"},
      {"not base64", "<data>!!!!</data>"},
      {"key in an array", "<array><key>a</key></array>"},
      {"key as the root", "<key>a</key>"},
      {"key in a value's place", "<dict><key>a</key><key>b</key></dict>"},
      {"key without a value", "<dict><key>a</key></dict>"},
      {"value in a key's place", "<dict><string>a</string><string>b</string></dict>"},
  };
  for (const auto& c : cases) {
    Parsed parsed = parse(xmlDocument(c.body));
    // The streamed text is evaluated only when the check fails, and then the tree is not null.
    EXPECT_EQ(parsed.plist, nullptr) << c.name << ": " << description(parsed.plist.get());
    EXPECT_EQ(parsed.errorCode, kCFPropertyListReadCorruptError) << c.name;
  }
}

TEST(PropertyList_Read, ScalarTextOtherWritersProduceReadsAsWritten) {
  // The counterpart of the rejected scalars: surrounding white space, a plus sign, a bare leading
  // or trailing point and the exact integer limits are accepted. Comparing descriptions shows the
  // value that was read, for instance "-0" as 0 and "5." as 5.
  const struct {
    const char* body;
    const char* value;  // its description
  } cases[] = {
      {"<integer> 12 </integer>", "12"},
      {"<integer>\n-0\n</integer>", "0"},
      {"<integer>+5</integer>", "5"},
      {"<integer>-9223372036854775808</integer>", "-9223372036854775808"},
      {"<integer>18446744073709551615</integer>", "18446744073709551615"},
      {"<real> 2.5 </real>", "2.5"},
      {"<real>.5</real>", "0.5"},
      {"<real>5.</real>", "5"},
      {"<real>1E3</real>", "1000"},
      {"<real>5e-324</real>", "5e-324"},
      {"<real>-infinity</real>", "-inf"},
      {"<real>nan</real>", "nan"},
      {"<date>2004-02-29T23:59:59Z</date>", "2004-02-29 23:59:59 +0000"},
      {"<date>\n2001-01-01T00:00:00Z\n</date>", "2001-01-01 00:00:00 +0000"},
      {"<data>\n\tAA\n\t==\n</data>", "<CFData 1 bytes: 00>"},
      {"<data/>", "<CFData 0 bytes: >"},
      {"<dict><key>a</key><dict/><key>b</key><array><string>c</string></array></dict>",
       "{a = {}; b = (c)}"},
  };
  for (const auto& c : cases) {
    Parsed parsed = parse(xmlDocument(c.body));
    ASSERT_NE(parsed.plist, nullptr) << c.body;
    EXPECT_EQ(description(parsed.plist.get()), c.value) << c.body;
  }
}

TEST(PropertyList_Read, SurvivesEveryTruncation) {
  Owned<CFDictionaryRef> original = sample();
  for (CFPropertyListFormat format :
       {kCFPropertyListBinaryFormat_v1_0, kCFPropertyListXMLFormat_v1_0}) {
    const std::string bytes = serialize(original.get(), format);
    ASSERT_FALSE(bytes.empty());
    // Tries each proper prefix, from nothing up to one byte short of the whole.
    for (size_t length = 0; length < bytes.size(); ++length) {
      Owned<CFTypeRef> plist(CFPropertyListCreateWithData(
          kCFAllocatorDefault, dataOf(bytes.substr(0, length)).get(), 0, nullptr, nullptr));
      // The XML writer ends with a newline after </plist>, which may go.
      if (format == kCFPropertyListBinaryFormat_v1_0 || length + 1 < bytes.size()) {
        // For XML the longest prefix is exempt: with 500 bytes, length 499 lacks only the final
        // newline and may still parse, while 498 must fail.
        EXPECT_EQ(plist, nullptr) << "format " << format << " length " << length;
      }
    }
  }
}

TEST(PropertyList_Read, SurvivesCorruptedBinary) {
  const std::string good = serialize(sample().get(), kCFPropertyListBinaryFormat_v1_0);
  // Values chosen from the edges of the byte range and of its halves, so both the type and the
  // size parts of a marker get changed.
  const unsigned char replacements[] = {0x00, 0x01, 0x0F, 0x7F, 0x80, 0xAF, 0xDF, 0xFF};
  for (size_t at = 0; at < good.size(); ++at) {
    for (unsigned char value : replacements) {
      // Starts from the intact bytes each time, so exactly one byte is replaced per attempt.
      std::string bytes = good;
      bytes[at] = char(value);
      // Anything but a crash or a leak is fine; whatever reads must be a whole tree.
      Owned<CFTypeRef> plist(CFPropertyListCreateWithData(kCFAllocatorDefault, dataOf(bytes).get(),
                                                          0, nullptr, nullptr));
      if (plist) {
        // Building the description visits the whole tree, so a missing or released child would
        // show up here.
        EXPECT_FALSE(description(plist.get()).empty()) << at;
      }
    }
  }
}

TEST(PropertyList_Read, RejectsHostileShapesQuickly) {
  const size_t kDeep = 100000;
  std::vector<std::string> chain;
  // Object i refers only to object i + 1, and the empty array at index 99999 ends the chain:
  // 100,000 objects, each one level deeper. A reader that recursed without a limit could exhaust
  // the stack.
  for (uint32_t i = 0; i + 1 < kDeep; ++i) chain.push_back(arrayObject({i + 1}));
  chain.push_back(arrayObject({}));

  // Each array holds the next one twice: 2^64 values once expanded.
  std::vector<std::string> doubling;
  // Just 64 small objects, so a limit on input size or object count would not catch this; the
  // growth comes only from following shared references.
  for (uint32_t i = 0; i < 63; ++i) doubling.push_back(arrayObject({i + 1, i + 1}));
  doubling.push_back(arrayObject({}));

  // The first array refers 3000 times to the second, which refers 3000 times to one boolean: 3000
  // x 3000 = 9,000,000 values from about 24 KB of input.
  std::vector<std::string> wide = {arrayObject(std::vector<uint32_t>(3000, 1)),
                                   arrayObject(std::vector<uint32_t>(3000, 2)), "\x09"};

  // All opening tags come first, each 7 characters long, so the first kDeep * 7 characters used
  // below are the openings without any closing tag.
  std::string deepXML;
  for (size_t i = 0; i < kDeep; ++i) deepXML += "<array>";
  for (size_t i = 0; i < kDeep; ++i) deepXML += "</array>";

  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"deep binary", binaryPlist(chain)},
      {"shared binary", binaryPlist(doubling)},
      {"nine million values", binaryPlist(wide)},
      {"cycle", binaryPlist({arrayObject({1}), arrayObject({0})})},
      {"self reference", binaryPlist({arrayObject({0})})},
      {"deep xml", xmlDocument(deepXML)},
      {"deep unclosed xml", "<plist>" + deepXML.substr(0, kDeep * 7)},
  };
  // Only the refusal is checked. There is no timer, so a reader that expanded these inputs would
  // show up as a test that hangs or runs out of memory.
  for (const auto& c : cases) EXPECT_EQ(parse(c.bytes).plist, nullptr) << c.name;

  // Nesting well inside the limit still reads, in both formats.
  std::vector<std::string> moderate;
  // 399 nested arrays with a boolean in the innermost. The XML version below has 400, so lowering
  // the depth limit to that range breaks this test.
  for (uint32_t i = 0; i < 399; ++i) moderate.push_back(arrayObject({i + 1}));
  moderate.push_back("\x09");
  EXPECT_NE(parse(binaryPlist(moderate)).plist, nullptr);
  std::string moderateXML = "<true/>";
  for (int i = 0; i < 400; ++i) moderateXML = "<array>" + moderateXML + "</array>";
  EXPECT_NE(parse(xmlDocument(moderateXML)).plist, nullptr);
}

TEST(PropertyList_Write, RejectsWhatIsNotAPropertyList) {
  Owned<CFUUIDRef> uuid(CFUUIDCreate(kCFAllocatorDefault));
  Owned<CFNumberRef> number = makeInt(1);
  Owned<CFMutableDictionaryRef> numberKey(CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  // A dictionary may hold any object as a key, but in a property list keys must be strings.
  CFDictionarySetValue(numberKey.get(), number.get(), CFSTR("x"));
  Owned<CFStringRef> zero = makeString(std::string("a\0b", 3));
  Owned<CFDateRef> farFuture(CFDateCreate(kCFAllocatorDefault, 1e12));
  Owned<CFArrayRef> holdsUUID = array({CFSTR("ok"), uuid.get()});
  Owned<CFMutableArrayRef> cycle(
      CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
  // The array now retains itself, so its count cannot reach zero until the element is removed at
  // the end of the test.
  CFArrayAppendValue(cycle.get(), cycle.get());
  Owned<CFDictionaryRef> good = sample();

  // The two format rows use the valid sample, so only the format can be the reason for refusal.
  // The pointers are borrowed from the owners above.
  const struct {
    const char* name;
    CFTypeRef plist;
    CFPropertyListFormat format;
  } cases[] = {
      {"uuid", uuid.get(), kCFPropertyListXMLFormat_v1_0},
      {"nested uuid", holdsUUID.get(), kCFPropertyListBinaryFormat_v1_0},
      {"number key", numberKey.get(), kCFPropertyListXMLFormat_v1_0},
      {"string with zero", zero.get(), kCFPropertyListXMLFormat_v1_0},
      {"date out of range", farFuture.get(), kCFPropertyListBinaryFormat_v1_0},
      {"null", nullptr, kCFPropertyListXMLFormat_v1_0},
      {"kCFNull", kCFNull, kCFPropertyListXMLFormat_v1_0},
      {"array holding itself", cycle.get(), kCFPropertyListXMLFormat_v1_0},
      {"openstep format", good.get(), kCFPropertyListOpenStepFormat},
      {"unknown format", good.get(), 7},
  };
  for (const auto& c : cases) {
    CFIndex code = 0;
    EXPECT_EQ(serialize(c.plist, c.format, &code), "") << c.name;
    EXPECT_EQ(code, kCFPropertyListWriteStreamError) << c.name;
    // The validity check has to agree with the writer on every row, so it can serve as a test
    // before writing.
    EXPECT_FALSE(CFPropertyListIsValid(c.plist, c.format)) << c.name;
  }
  EXPECT_TRUE(CFPropertyListIsValid(good.get(), kCFPropertyListXMLFormat_v1_0));
  // The root does not have to be a container.
  EXPECT_TRUE(CFPropertyListIsValid(CFSTR("root string"), kCFPropertyListBinaryFormat_v1_0));
  // Breaks the cycle; otherwise releasing the owner would leave the array alive for good.
  CFArrayRemoveAllValues(cycle.get());
}

TEST(PropertyList_DeepCopy, CopiesContainersWithTheAskedMutability) {
  Owned<CFDictionaryRef> original = sample();
  const CFOptionFlags options[] = {kCFPropertyListImmutable, kCFPropertyListMutableContainers,
                                   kCFPropertyListMutableContainersAndLeaves};
  for (CFOptionFlags option : options) {
    Owned<CFTypeRef> copy(
        CFPropertyListCreateDeepCopy(kCFAllocatorDefault, original.get(), option));
    ASSERT_NE(copy, nullptr);
    // Even the immutable copy must be a new object, not the original retained once more.
    EXPECT_NE(copy.get(), original.get());
    EXPECT_TRUE(CFEqual(copy.get(), original.get()));
    auto dict = CFMutableDictionaryRef(const_cast<void*>(copy.get()));
    auto list = CFArrayRef(CFDictionaryGetValue(dict, CFSTR("list")));
    // Nested containers are copied too; a shallow copy would share this list.
    EXPECT_NE(list, CFDictionaryGetValue(original.get(), CFSTR("list")));
    auto name = CFMutableStringRef(const_cast<void*>(CFDictionaryGetValue(dict, CFSTR("name"))));
    // Both changes are tried for each option, and the checks below work out which should have
    // taken effect.
    CFStringAppend(name, CFSTR("!"));
    CFDictionarySetValue(dict, CFSTR("added"), kCFBooleanTrue);
    // The sample has 14 entries, so the copy has 15 when containers are mutable and still 14 when
    // they are not.
    EXPECT_EQ(CFDictionaryGetCount(dict),
              CFDictionaryGetCount(original.get()) + (option != kCFPropertyListImmutable ? 1 : 0));
    // The names differ only when leaves are mutable. That also shows the original was left alone,
    // since a shared string would have changed in both trees and compared equal.
    EXPECT_EQ(CFEqual(CFDictionaryGetValue(dict, CFSTR("name")),
                      CFDictionaryGetValue(original.get(), CFSTR("name"))),
              option != kCFPropertyListMutableContainersAndLeaves);
  }
  Owned<CFUUIDRef> uuid(CFUUIDCreate(kCFAllocatorDefault));
  Owned<CFArrayRef> invalid = array({uuid.get()});
  // One invalid item makes the whole copy null; no partial tree is returned.
  EXPECT_EQ(CFPropertyListCreateDeepCopy(kCFAllocatorDefault, invalid.get(), 0), nullptr);
}

}  // namespace

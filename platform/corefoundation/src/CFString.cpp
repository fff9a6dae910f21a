/*
 * Implements strings as UTF-16 text with an immutable or mutable flag, along with conversion,
 * comparison, searching and number parsing. Incoming bytes are decoded once when a string is
 * created or appended to, so lengths, indexes and ranges count UTF-16 units, not bytes or
 * characters. Immutable strings can be shared on copy and cache their UTF-8 form; mutable ones do
 * neither, because their text may change. Entry points check type and range first and answer null,
 * zero or false for unusable input, while comparison treats such input as empty text.
 */
#include <climits>
#include <cstring>
#include <unordered_map>

#include "CFStringInternal.h"
#include "StringEncoding.h"

bool __CFString::equals(const Object& other) const {
  return text == static_cast<const __CFString&>(other).text;
}

// Xors and multiplies as FNV-1a does, but a whole UTF-16 unit at a time instead of a byte. It
// depends on the text alone, so mutable and immutable strings that are equal hash alike, and a
// mutable string's hash changes when it is edited.
CFHashCode __CFString::hash() const {
  CFHashCode h = 14695981039346656037ull;
  for (char16_t unit : text) h = (h ^ unit) * 1099511628211ull;
  return h;
}

// Mutable text is converted afresh on each call, since the cache in utf8() is filled once and
// would go stale.
std::string __CFString::describe() const {
  return isMutable ? cf::text::toUTF8(text) : utf8();
}

// Fills the cache on first use, with call_once keeping concurrent first callers apart. It suits
// immutable strings only, as later edits would not show.
const std::string& __CFString::utf8() const {
  std::call_once(utf8Once_, [this] { utf8_ = cf::text::toUTF8(text); });
  return utf8_;
}

namespace cf {

// Text that is not UTF-8 reads as Latin-1, so a constant is never null.
std::u16string fromUTF8OrLatin1(std::string_view bytes) {
  std::u16string text;
  if (!text::appendUTF8(bytes, text)) {
    // Drops anything the failed UTF-8 attempt may have appended before the bytes are read again.
    text.clear();
    text::appendLatin1(bytes, text);
  }
  return text;
}

CFStringRef makeString(std::string_view utf8) {
  return new __CFString(fromUTF8OrLatin1(utf8), false);
}

CFStringRef makeString(std::u16string text) {
  return new __CFString(std::move(text), false);
}

// The result is a copy that stays valid after the string is released; null or another type gives
// empty text.
std::string stringUTF8(CFStringRef string) {
  const __CFString* s = cf::string(string);
  return s ? s->describe() : std::string();
}

std::string describe(CFTypeRef ref) {
  return ref ? object(ref)->describe() : "(null)";
}

// Strings hand over their units directly, which avoids a round trip through UTF-8.
std::u16string describeUTF16(CFTypeRef ref) {
  if (const __CFString* s = string(ref)) return s->text;
  return fromUTF8OrLatin1(describe(ref));
}

}  // namespace cf

namespace {

// The gate for all edits: an immutable string yields null even when it is passed as a mutable
// reference, so the append functions leave it alone.
__CFString* mutableString(CFMutableStringRef string) {
  __CFString* s = cf::asMutable<__CFString>(string, cf::kTypeString);
  return s && s->isMutable ? s : nullptr;
}

// Keyed by content, so equal constants from different places share one object. The lock covers
// both lookup and insertion.
struct ConstantStrings {
  std::mutex lock;
  std::unordered_map<std::string, const __CFString*> strings;
};

// Never destroyed, so constants stay valid during exit.
ConstantStrings& constantStrings() {
  static auto* table = new ConstantStrings;
  return *table;
}

// Folds one unit to lower case within ASCII and Latin-1, plus U+0178, whose lower case is U+00FF.
// U+00D7 is skipped because it is the multiplication sign, not a letter. Letters of other scripts
// come back unchanged, so they still compare by case.
char16_t foldCase(char16_t unit) {
  if (unit >= 'A' && unit <= 'Z') return unit + 0x20;
  if (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7) return unit + 0x20;
  if (unit == 0x178) return 0xFF;
  return unit;
}

bool isDigit(char16_t unit) {
  return unit >= '0' && unit <= '9';
}

CFComparisonResult order(auto a, auto b) {
  if (a < b) return kCFCompareLessThan;
  return a > b ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

// Compares the digit runs starting at i and j by value; leaves i and j after them.
CFComparisonResult compareNumbers(std::u16string_view a, size_t& i, std::u16string_view b,
                                  size_t& j) {
  // Skips leading zeros but keeps the last digit, so "007" yields "7" and "000" yields "0".
  auto run = [](std::u16string_view s, size_t& pos) {
    while (pos + 1 < s.size() && s[pos] == '0' && isDigit(s[pos + 1])) ++pos;
    const size_t start = pos;
    while (pos < s.size() && isDigit(s[pos])) ++pos;
    return s.substr(start, pos - start);
  };
  const std::u16string_view x = run(a, i);
  const std::u16string_view y = run(b, j);
  // With leading zeros gone, the longer run is the larger number, and runs of equal length order
  // the same way digit by digit. No value is computed, so runs of any length cannot overflow: "12"
  // against "007" compares sizes 2 and 1 and is greater.
  if (x.size() != y.size()) return order(x.size(), y.size());
  return order(x.compare(y), 0);
}

CFComparisonResult compareText(std::u16string_view a, std::u16string_view b,
                               CFStringCompareFlags options) {
  const bool caseless = options & kCFCompareCaseInsensitive;
  const bool numeric = options & kCFCompareNumerically;
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    // Digit runs are compared by value only when both sides stand at a digit; otherwise the units
    // are compared as usual.
    if (numeric && isDigit(a[i]) && isDigit(b[j])) {
      const CFComparisonResult result = compareNumbers(a, i, b, j);
      if (result != kCFCompareEqualTo) return result;
      continue;
    }
    const char16_t x = caseless ? foldCase(a[i]) : a[i];
    const char16_t y = caseless ? foldCase(b[j]) : b[j];
    if (x != y) return order(x, y);
    ++i;
    ++j;
  }
  // At least one side is used up here, and the one with text left is greater. Remainders are
  // compared rather than total lengths because numeric runs can differ in length: "007" and "7"
  // both end with nothing left and are equal.
  return order(a.size() - i, b.size() - j);
}

// The caller must make sure that the whole needle fits at this position, as the text is indexed
// without a check.
bool matchesAt(std::u16string_view text, size_t at, std::u16string_view needle, bool caseless) {
  for (size_t k = 0; k < needle.size(); ++k) {
    const char16_t x = text[at + k];
    const char16_t y = needle[k];
    if (x != y && !(caseless && foldCase(x) == foldCase(y))) return false;
  }
  return true;
}

}  // namespace

// Returns the same immortal object for the same bytes, so callers may compare constants by pointer
// and need not release them.
CFStringRef __CFStringMakeConstantString(const char* cStr) {
  if (cStr == nullptr) return nullptr;
  ConstantStrings& table = constantStrings();
  std::lock_guard<std::mutex> hold(table.lock);
  // One lookup serves both cases; a null placeholder is stored for a new key and filled before the
  // lock is let go.
  auto [it, inserted] = table.strings.try_emplace(cStr, nullptr);
  if (inserted) {
    it->second = cf::immortal(new __CFString(cf::fromUTF8OrLatin1(cStr), false));
  }
  return it->second;
}

CFTypeID CFStringGetTypeID(void) {
  return cf::kTypeString;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr,
                                      CFStringEncoding encoding) {
  // UTF-16 is refused because strlen stops at the first zero byte, and ASCII text in UTF-16 has
  // one in each unit.
  if (cStr == nullptr || encoding == kCFStringEncodingUTF16 ||
      encoding == kCFStringEncodingUTF16BE || encoding == kCFStringEncodingUTF16LE) {
    return nullptr;
  }
  return CFStringCreateWithBytes(alloc, reinterpret_cast<const UInt8*>(cStr),
                                 CFIndex(std::strlen(cStr)), encoding, false);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation) {
  if (numBytes < 0) return nullptr;
  std::u16string text;
  // Bytes that do not decode give null; there is no Latin-1 fallback here, unlike for constants.
  if (!cf::text::decode(bytes, size_t(numBytes), encoding, isExternalRepresentation, text)) {
    return nullptr;
  }
  return cf::makeString(std::move(text));
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars) {
  // A null pointer is accepted with a count of zero and makes an empty string.
  if (numChars < 0 || (chars == nullptr && numChars > 0)) return nullptr;
  return cf::makeString(std::u16string(reinterpret_cast<const char16_t*>(chars), size_t(numChars)));
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef string) {
  const __CFString* s = cf::string(string);
  if (s == nullptr) return nullptr;
  // An immutable string can stand for its own copy, so only its count goes up. Either way the
  // caller owns one reference to release.
  if (!s->isMutable) return static_cast<CFStringRef>(CFRetain(s));
  return cf::makeString(s->text);
}

CFStringRef CFStringCreateWithSubstring(CFAllocatorRef, CFStringRef string, CFRange range) {
  const __CFString* s = cf::string(string);
  if (s == nullptr || !cf::validRange(range, CFIndex(s->text.size()))) return nullptr;
  return cf::makeString(s->text.substr(size_t(range.location), size_t(range.length)));
}

// The requested maximum length is ignored; the text grows as needed.
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex) {
  return new __CFString(std::u16string(), true);
}

// A null source gives an empty mutable string rather than a null result.
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef string) {
  const __CFString* s = cf::string(string);
  return new __CFString(s ? s->text : std::u16string(), true);
}

void CFStringAppend(CFMutableStringRef string, CFStringRef appended) {
  __CFString* s = mutableString(string);
  const __CFString* tail = cf::string(appended);
  if (s == nullptr || tail == nullptr) return;
  // A string may be appended to itself, as std::u16string handles that overlap.
  s->text += tail->text;
}

void CFStringAppendCString(CFMutableStringRef string, const char* cStr, CFStringEncoding encoding) {
  __CFString* s = mutableString(string);
  if (s == nullptr || cStr == nullptr) return;
  // Decoded into a separate buffer first, so text that fails to decode leaves the string
  // unchanged.
  std::u16string tail;
  if (cf::text::decode(reinterpret_cast<const UInt8*>(cStr), std::strlen(cStr), encoding, false,
                       tail)) {
    s->text += tail;
  }
}

void CFStringAppendCharacters(CFMutableStringRef string, const UniChar* chars, CFIndex numChars) {
  __CFString* s = mutableString(string);
  if (s == nullptr || chars == nullptr || numChars <= 0) return;
  s->text.append(reinterpret_cast<const char16_t*>(chars), size_t(numChars));
}

// Counts UTF-16 units, so a character outside the basic plane counts as two.
CFIndex CFStringGetLength(CFStringRef string) {
  const __CFString* s = cf::string(string);
  return s ? CFIndex(s->text.size()) : 0;
}

UniChar CFStringGetCharacterAtIndex(CFStringRef string, CFIndex index) {
  const __CFString* s = cf::string(string);
  // Zero also stands for a bad index, which callers cannot tell from a real U+0000 in the text.
  if (s == nullptr || index < 0 || index >= CFIndex(s->text.size())) return 0;
  return s->text[size_t(index)];
}

// Writes exactly range.length units and no terminator; the buffer must have room for them. A bad
// range leaves it untouched.
void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer) {
  const __CFString* s = cf::string(string);
  if (s == nullptr || buffer == nullptr || !cf::validRange(range, CFIndex(s->text.size()))) return;
  std::memcpy(buffer, s->text.data() + range.location, size_t(range.length) * sizeof(UniChar));
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) {
  if (buffer == nullptr || bufferSize <= 0) return false;
  // Terminated up front so that the failures below leave an empty C string.
  buffer[0] = '\0';
  const __CFString* s = cf::string(string);
  if (s == nullptr || encoding == kCFStringEncodingUTF16 || encoding == kCFStringEncodingUTF16BE ||
      encoding == kCFStringEncodingUTF16LE) {
    return false;
  }
  CFIndex used = 0;
  // One byte is held back for the terminator. The return value counts converted UTF-16 units while
  // used counts bytes written, so success is judged by comparing the former with the text's
  // length. A single U+00E9 in UTF-8 needs two bytes, so a bufferSize of 2 fails and 3 succeeds.
  const CFIndex converted = cf::text::encode(
      s->text, encoding, 0, false, reinterpret_cast<UInt8*>(buffer), bufferSize - 1, &used);
  if (converted != CFIndex(s->text.size())) {
    buffer[0] = '\0';
    return false;
  }
  buffer[used] = '\0';
  return true;
}

const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding) {
  const __CFString* s = cf::string(string);
  // The pointer refers to the string's own cache and lives as long as the string does, which a
  // mutable string could not promise.
  if (s == nullptr || s->isMutable) return nullptr;
  const bool asciiCompatible = encoding == kCFStringEncodingASCII ||
                               encoding == kCFStringEncodingMacRoman ||
                               encoding == kCFStringEncodingISOLatin1;
  if (encoding != kCFStringEncodingUTF8 && !asciiCompatible) return nullptr;
  const std::string& utf8 = s->utf8();
  for (char c : utf8) {
    // An embedded zero would cut the C string short. The three single-byte encodings match UTF-8
    // below 0x80 only, so other text has no direct pointer and must go through CFStringGetCString.
    if (c == '\0' || (asciiCompatible && static_cast<unsigned char>(c) >= 0x80)) return nullptr;
  }
  return utf8.c_str();
}

CFIndex CFStringGetBytes(CFStringRef string, CFRange range, CFStringEncoding encoding,
                         UInt8 lossByte, Boolean isExternalRepresentation, UInt8* buffer,
                         CFIndex maxBufLen, CFIndex* usedBufLen) {
  // Cleared first so that each early return reports no bytes used.
  if (usedBufLen != nullptr) *usedBufLen = 0;
  const __CFString* s = cf::string(string);
  if (s == nullptr || !cf::validRange(range, CFIndex(s->text.size()))) return 0;
  // The buffer size matters only when there is a buffer; a null one is passed on to encode.
  if (buffer != nullptr && maxBufLen < 0) return 0;
  const std::u16string_view part =
      std::u16string_view(s->text).substr(size_t(range.location), size_t(range.length));
  return cf::text::encode(part, encoding, lossByte, isExternalRepresentation, buffer, maxBufLen,
                          usedBufLen);
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
  if (length < 0 || !cf::text::isSupportedEncoding(encoding)) return kCFNotFound;
  CFIndex perUnit = 1;
  // A single unit needs at most three UTF-8 bytes, and a surrogate pair needs four for two units,
  // so 10 units never take more than 30 bytes.
  if (encoding == kCFStringEncodingUTF8) perUnit = 3;
  if (encoding == kCFStringEncodingUTF16 || encoding == kCFStringEncodingUTF16BE ||
      encoding == kCFStringEncodingUTF16LE) {
    perUnit = 2;
  }
  // Checked by division before multiplying, as the product itself could overflow.
  if (length > LONG_MAX / perUnit) return kCFNotFound;
  return length * perUnit;
}

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFStringCompareFlags options) {
  return CFStringCompareWithOptions(a, b, CFRangeMake(0, CFStringGetLength(a)), options);
}

// The range applies to the first string only; the second is compared whole. A null string or a
// range out of bounds counts as empty text, so it orders before anything non-empty.
CFComparisonResult CFStringCompareWithOptions(CFStringRef a, CFStringRef b, CFRange rangeToCompare,
                                              CFStringCompareFlags options) {
  const __CFString* left = cf::string(a);
  const __CFString* right = cf::string(b);
  std::u16string_view part;
  if (left != nullptr && cf::validRange(rangeToCompare, CFIndex(left->text.size()))) {
    part = std::u16string_view(left->text)
               .substr(size_t(rangeToCompare.location), size_t(rangeToCompare.length));
  }
  return compareText(part, right ? std::u16string_view(right->text) : std::u16string_view(),
                     options);
}

Boolean CFStringFindWithOptions(CFStringRef string, CFStringRef stringToFind, CFRange rangeToSearch,
                                CFStringCompareFlags options, CFRange* result) {
  const __CFString* s = cf::string(string);
  const __CFString* needle = cf::string(stringToFind);
  // An empty needle is never found. The length check also keeps the unsigned subtraction for last
  // from wrapping around.
  if (s == nullptr || needle == nullptr || needle->text.empty() ||
      !cf::validRange(rangeToSearch, CFIndex(s->text.size())) ||
      CFIndex(needle->text.size()) > rangeToSearch.length) {
    return false;
  }
  const bool caseless = options & kCFCompareCaseInsensitive;
  const bool backwards = options & kCFCompareBackwards;
  const size_t first = size_t(rangeToSearch.location);
  const size_t last = first + size_t(rangeToSearch.length) - needle->text.size();
  // Each try is one start position. With a range at 2 of length 5 and a needle of 3, last is 4 and
  // the tries are 2, 3 and 4, or 4, 3 and 2 when searching backwards. Anchored searches get one
  // try, at the front or, backwards, at the end.
  const size_t tries = options & kCFCompareAnchored ? 1 : last - first + 1;
  for (size_t n = 0; n < tries; ++n) {
    const size_t at = backwards ? last - n : first + n;
    if (matchesAt(s->text, at, needle->text, caseless)) {
      if (result != nullptr) *result = CFRangeMake(CFIndex(at), CFIndex(needle->text.size()));
      return true;
    }
  }
  return false;
}

CFRange CFStringFind(CFStringRef string, CFStringRef stringToFind, CFStringCompareFlags options) {
  // Preset because a failed search does not write its result.
  CFRange found = CFRangeMake(kCFNotFound, 0);
  CFStringFindWithOptions(string, stringToFind, CFRangeMake(0, CFStringGetLength(string)), options,
                          &found);
  return found;
}

Boolean CFStringHasPrefix(CFStringRef string, CFStringRef prefix) {
  return CFStringFindWithOptions(string, prefix, CFRangeMake(0, CFStringGetLength(string)),
                                 kCFCompareAnchored, nullptr);
}

// Anchored and backwards together leave a single try at the last position where the suffix fits.
Boolean CFStringHasSuffix(CFStringRef string, CFStringRef suffix) {
  return CFStringFindWithOptions(string, suffix, CFRangeMake(0, CFStringGetLength(string)),
                                 kCFCompareAnchored | kCFCompareBackwards, nullptr);
}

SInt32 CFStringGetIntValue(CFStringRef string) {
  const __CFString* s = cf::string(string);
  if (s == nullptr) return 0;
  const std::u16string& t = s->text;
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r'))) ++i;
  bool negative = false;
  // A single sign is accepted, and digits must follow it directly; with none, the value stays 0.
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  int64_t value = 0;
  for (; i < t.size() && isDigit(t[i]); ++i) {
    value = value * 10 + (t[i] - '0');
    // Stops as soon as the result is certain to be clamped, which keeps the 64-bit value from
    // overflowing on long input. The limit is one above INT32_MAX so that "-2147483648" is still
    // read in full and negated to INT32_MIN.
    if (value > int64_t(INT32_MAX) + 1) break;
  }
  if (negative) value = -value;
  // Out-of-range numbers are clamped, not wrapped: "99999999999" gives INT32_MAX. Text after the
  // digits is ignored, so "12abc" gives 12.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return SInt32(value);
}

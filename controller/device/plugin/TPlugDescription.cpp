/*
 * Matches a plug-in to a device and instantiates it, both from the bundle's information
 * dictionary. testId parses "vendor,product" strings; queryInterface reads the declared types and
 * their factories. Values from the dictionary are borrowed and have their type checked before use,
 * so an entry of an unexpected type is skipped or ends the call with false or null.
 */
#include "TPlugDescription.h"

#include <cctype>
#include <charconv>
#include <string>
#include <vector>

namespace {

// The cast matters: isspace is undefined for negative char values, which bytes of UTF-8 text can
// be. The terminator is no blank, so the loop stops there.
const char* skipSpace(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  return text;
}

// One "%d" of scanf: blanks, an optional sign and digits; a number outside
// int is no match (scanf would leave it undefined).
const char* readInt(const char* text, int& value) {
  text = skipSpace(text);
  const char* digits = text;
  // from_chars takes a minus sign but no plus, so a plus is stepped over here, and only before a
  // digit: "+5" reads as 5, "+-5" is refused.
  if (*digits == '+' && std::isdigit(static_cast<unsigned char>(digits[1]))) ++digits;
  const char* end = digits + std::char_traits<char>::length(digits);
  auto [next, error] = std::from_chars(digits, end, value);
  if (error != std::errc() || next == digits) return nullptr;
  return next;
}

// "%d,%d" with both numbers read.
bool readPair(const char* text, int& first, int& second) {
  text = readInt(text, first);
  // The comma must follow the first number directly, while blanks before either number are fine:
  // "12, 34" is read, "12 ,34" is not. Text after the second number is ignored.
  if (text == nullptr || *text != ',') return false;
  return readInt(text + 1, second) != nullptr;
}

template <typename Ref>
Ref valueOfType(CFTypeRef value, CFTypeID type) {
  // CFGetTypeID must not be given null, so the value is tested first.
  return value && CFGetTypeID(value) == type ? static_cast<Ref>(value) : nullptr;
}

}  // namespace

TPlugDescription::~TPlugDescription() {
  if (plugIn_) CFRelease(plugIn_);
}

bool TPlugDescription::testId(int vendor, int product, int& index) const {
  CFBundleRef bundle = CFPlugInGetBundle(plugIn_);
  auto ids = valueOfType<CFArrayRef>(
      CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("TargetVenderProductID")),
      CFArrayGetTypeID());
  if (ids == nullptr) return false;
  for (CFIndex i = 0; i < CFArrayGetCount(ids); ++i) {
    auto element = valueOfType<CFStringRef>(CFArrayGetValueAtIndex(ids, i), CFStringGetTypeID());
    // At most 15 bytes and the terminator; a longer element does not fit and is skipped.
    char text[16];
    if (element == nullptr ||
        !CFStringGetCString(element, text, sizeof text, kCFStringEncodingUTF8))
      continue;
    int elementVendor = 0;
    int elementProduct = 0;
    if (readPair(text, elementVendor, elementProduct) && elementVendor == vendor &&
        elementProduct == product) {
      // Skipped elements count too: if element 0 is unreadable and element 1 matches, index is 1.
      // Without a match index is left as it was.
      index = int(i);
      return true;
    }
  }
  return false;
}

IUnknown* TPlugDescription::queryInterface() const {
  CFBundleRef bundle = CFPlugInGetBundle(plugIn_);
  auto types = valueOfType<CFDictionaryRef>(
      CFBundleGetValueForInfoDictionaryKey(bundle, kCFPlugInTypesKey), CFDictionaryGetTypeID());
  // An empty dictionary must leave here, as keys[0] and values[0] are read below.
  if (types == nullptr || CFDictionaryGetCount(types) < 1) return nullptr;
  const auto count = size_t(CFDictionaryGetCount(types));
  std::vector<const void*> keys(count);
  std::vector<const void*> values(count);
  // Fills both arrays in parallel. A dictionary has no defined order, so with several types the
  // one at 0 need not be the first written in the file.
  CFDictionaryGetKeysAndValues(types, keys.data(), values.data());
  auto typeText = valueOfType<CFStringRef>(keys[0], CFStringGetTypeID());
  auto factories = valueOfType<CFArrayRef>(values[0], CFArrayGetTypeID());
  if (typeText == nullptr || factories == nullptr) return nullptr;
  CFUUIDRef type = CFUUIDCreateFromString(kCFAllocatorDefault, typeText);
  if (type == nullptr) return nullptr;
  IUnknown* instance = nullptr;
  // Ends at the first factory that makes an instance; unreadable factory entries are passed over.
  for (CFIndex i = 0; instance == nullptr && i < CFArrayGetCount(factories); ++i) {
    auto factoryText =
        valueOfType<CFStringRef>(CFArrayGetValueAtIndex(factories, i), CFStringGetTypeID());
    CFUUIDRef factory =
        factoryText ? CFUUIDCreateFromString(kCFAllocatorDefault, factoryText) : nullptr;
    if (factory == nullptr) continue;
    instance = static_cast<IUnknown*>(CFPlugInInstanceCreate(kCFAllocatorDefault, factory, type));
    CFRelease(factory);
  }
  // The type is needed by the whole loop and released once after it; the instance goes to the
  // caller with its reference.
  CFRelease(type);
  return instance;
}

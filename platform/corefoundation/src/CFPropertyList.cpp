// Property lists go through libplist for both formats; this file only maps
// between libplist's nodes and CF objects.

#include <CoreFoundation/CFPropertyList.h>
#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "CFArrayInternal.h"
#include "CFDataInternal.h"
#include "CFDictionaryInternal.h"
#include "CFErrorInternal.h"
#include "CFNumberInternal.h"
#include "CFStringInternal.h"
#include "CLocaleScope.h"
#include "PropertyListGuard.h"
#include "StringEncoding.h"

namespace {

using cf::plist::kMaxDepth;

// Frees a node together with its children, so an early return while a tree is being built or read
// leaks nothing.
struct NodeFree {
  void operator()(void* node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeFree>;

struct Release {
  void operator()(CFTypeRef ref) const { CFRelease(ref); }
};
// Holds one CF reference until the end of a scope.
using Hold = std::unique_ptr<const void, Release>;

// Overwrites whatever the pointer holds without releasing it. The public functions set it to null
// on entry, so it stays null on success.
void setError(CFErrorRef* error, CFIndex code, const char* description) {
  if (error != nullptr) *error = cf::makeError(kCFErrorDomainCocoa, code, description);
}

// Null means the bytes are not valid UTF-8, or are missing although a length was given. A null
// pointer with length 0 is an empty string.
CFTypeRef stringFromUTF8(const char* bytes, size_t length, bool mutableLeaf) {
  std::u16string text;
  if (bytes == nullptr && length > 0) return nullptr;
  if (!cf::text::appendUTF8(std::string_view(bytes ? bytes : "", length), text)) return nullptr;
  return new __CFString(std::move(text), mutableLeaf);
}

// libplist reads integers above INT64_MAX as unsigned, which only shows as a
// difference from a node made of the same 64 bits as a signed value.
bool isUnsignedAboveInt64(plist_t node, uint64_t value) {
  // Up to INT64_MAX the signed and unsigned readings agree. Above it the bits are ambiguous: with
  // all 64 set, the value is either -1 or 18446744073709551615. The probe is the signed one, so a
  // node that differs from it is unsigned.
  if (value <= uint64_t(INT64_MAX)) return false;
  const Node probe(plist_new_uint(value));
  return !plist_compare_node_value(node, probe.get());
}

// plist_new_uint would make a node that reads back as signed, so the number goes through the XML
// reader, which marks large values as unsigned. 9223372036854775808, one above INT64_MAX, stays
// positive this way. Null if libplist does not parse it.
plist_t unsignedNode(uint64_t value) {
  const std::string xml = "<plist><integer>" + std::to_string(value) + "</integer></plist>";
  plist_t node = nullptr;
  plist_from_xml(xml.data(), uint32_t(xml.size()), &node);
  return node;
}

CFTypeRef fromNode(plist_t node, CFOptionFlags options, size_t depth);

// Converts the items in order and fails as a whole if one fails, so a caller never gets a
// shortened array. The array is mutable for both mutable options.
CFTypeRef arrayFromNode(plist_t node, CFOptionFlags options, size_t depth) {
  auto* array = new __CFArray(&kCFTypeArrayCallBacks, options != kCFPropertyListImmutable);
  // Drops the creation reference on each way out. A failure therefore frees the half-filled array
  // with its items, and the retain at the end gives the caller a reference of its own.
  const Hold hold(array);
  const uint32_t count = plist_array_get_size(node);
  array->values.reserve(count);
  plist_array_iter iter = nullptr;
  plist_array_new_iter(node, &iter);
  // libplist allocates the iterator with malloc and leaves freeing it to the caller.
  const std::unique_ptr<void, decltype(&std::free)> iterHold(iter, &std::free);
  for (uint32_t i = 0; i < count; ++i) {
    plist_t item = nullptr;
    plist_array_next_item(node, iter, &item);
    CFTypeRef value = item ? fromNode(item, options, depth + 1) : nullptr;
    if (value == nullptr) return nullptr;
    array->values.push_back(value);  // takes over the reference
  }
  return CFRetain(array);
}

CFTypeRef dictionaryFromNode(plist_t node, CFOptionFlags options, size_t depth) {
  auto* dict = new __CFDictionary(&kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks,
                                  options != kCFPropertyListImmutable);
  const Hold hold(dict);
  plist_dict_iter iter = nullptr;
  plist_dict_new_iter(node, &iter);
  const std::unique_ptr<void, decltype(&std::free)> iterHold(iter, &std::free);
  for (;;) {
    char* name = nullptr;
    plist_t item = nullptr;
    plist_dict_next_item(node, iter, &name, &item);
    // libplist hands over a fresh copy of the key on each step, so it is freed at the end of each
    // round, including the rounds that return early.
    const std::unique_ptr<char, decltype(&std::free)> nameHold(name, &std::free);
    // A null item is how libplist reports the end of the dictionary; a null name with an item
    // present is a failure instead.
    if (item == nullptr) break;
    if (name == nullptr) return nullptr;
    const Hold key(stringFromUTF8(name, std::strlen(name), false));
    const Hold value(fromNode(item, options, depth + 1));
    if (key == nullptr || value == nullptr) return nullptr;
    // Both holders release their references at the end of the round, so the dictionary has to keep
    // its own, unlike the array above, which takes over the one it is given.
    dict->put(key.get(), value.get(), true, true);
  }
  return CFRetain(dict);
}

// Returns a reference for the caller, or null for a node type with no CF counterpart, such as a
// UID. A null travels up through the containers and fails the whole list.
CFTypeRef fromNode(plist_t node, CFOptionFlags options, size_t depth) {
  // The root has depth 0 and each container adds one, so the recursion, and with it the stack, is
  // bounded whatever the input nests.
  if (depth > kMaxDepth) return nullptr;
  const bool mutableLeaves = options == kCFPropertyListMutableContainersAndLeaves;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return value ? kCFBooleanTrue : kCFBooleanFalse;
    }
    case PLIST_UINT: {
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      if (isUnsignedAboveInt64(node, value)) return cf::makeUnsignedNumber(value);
      return cf::makeNumber(static_cast<int64_t>(value));
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return cf::makeNumber(value);
    }
    case PLIST_STRING: {
      uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      return stringFromUTF8(text, size_t(length), mutableLeaves);
    }
    case PLIST_DATA: {
      uint64_t length = 0;
      const char* bytes = plist_get_data_ptr(node, &length);
      if (bytes == nullptr && length > 0) return nullptr;
      return new __CFData(reinterpret_cast<const UInt8*>(bytes), CFIndex(length), mutableLeaves);
    }
    case PLIST_DATE: {
      int32_t seconds = 0;
      int32_t microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      // libplist answers a date before 2001 as the seconds cut toward zero and
      // the fraction's size, so the fraction counts further back from them.
      const double fraction = std::abs(microseconds) / 1e6;
      return CFDateCreate(kCFAllocatorDefault,
                          seconds < 0 ? seconds - fraction : seconds + fraction);
    }
    case PLIST_ARRAY:
      return arrayFromNode(node, options, depth);
    case PLIST_DICT:
      return dictionaryFromNode(node, options, depth);
    default:
      return nullptr;
  }
}

// A string's UTF-8, or false when it holds a 0 character (libplist keeps
// C strings).
bool plainText(const __CFString* s, std::string& out) {
  // A C string ends at the first 0, so "a", 0, "b" would be saved as "a", and two different keys
  // could fall together. Such text is refused instead of cut.
  if (s->text.find(u'\0') != std::u16string::npos) return false;
  out = s->describe();
  return true;
}

plist_t dateNode(CFAbsoluteTime at) {
  // Infinity and NaN have no seconds value, and converting them to an integer would be undefined.
  if (!std::isfinite(at)) return nullptr;
  // Rounding down keeps the microseconds from being negative: -1.25 becomes -2 seconds and 750000
  // microseconds.
  double seconds = std::floor(at);
  long microseconds = std::lround((at - seconds) * 1e6);
  // Rounding can reach a full second: 0.9999996 gives 1000000 microseconds, which is carried to 1
  // second and 0. The range check comes after this, since the carry may step past INT32_MAX.
  if (microseconds >= 1000000) {
    seconds += 1;
    microseconds -= 1000000;
  }
  if (seconds < INT32_MIN || seconds > INT32_MAX) return nullptr;
  return plist_new_date(int32_t(seconds), int32_t(microseconds));
}

// Builds a new node tree that the caller must free, or returns null if anything inside cannot be
// represented. The depth limit also ends the recursion for a container that holds itself.
plist_t toNode(CFTypeRef ref, size_t depth) {
  if (ref == nullptr || depth > kMaxDepth) return nullptr;
  const CFTypeID type = CFGetTypeID(ref);
  if (const __CFString* s = cf::string(ref)) {
    std::string text;
    return plainText(s, text) ? plist_new_string(text.c_str()) : nullptr;
  }
  if (const __CFNumber* n = cf::number(ref)) {
    if (n->isFloat) return plist_new_real(n->real);
    // A number's integer can be wider than 64 bits signed. Values above INT64_MAX take the
    // unsigned route; the rest, negatives included, pass as their 64 bits, which libplist reads as
    // signed.
    if (n->integer > INT64_MAX) return unsignedNode(uint64_t(n->integer));
    return plist_new_uint(uint64_t(int64_t(n->integer)));
  }
  if (type == cf::kTypeBoolean) return plist_new_bool(CFBooleanGetValue(CFBooleanRef(ref)));
  if (const __CFData* d = cf::data(ref)) {
    return plist_new_data(reinterpret_cast<const char*>(d->bytes()), uint64_t(d->length()));
  }
  if (type == CFDateGetTypeID()) return dateNode(CFDateGetAbsoluteTime(CFDateRef(ref)));
  if (const __CFArray* a = cf::array(ref)) {
    Node node(plist_new_array());
    for (const void* value : a->values) {
      plist_t item = toNode(value, depth + 1);
      // Leaving here frees the unfinished array and the items already appended. Once appended, an
      // item belongs to its parent and must not be freed separately.
      if (item == nullptr) return nullptr;
      plist_array_append_item(node.get(), item);
    }
    return node.release();
  }
  if (const __CFDictionary* d = cf::dictionary(ref)) {
    Node node(plist_new_dict());
    for (const auto& entry : d->entries) {
      const __CFString* key = cf::string(entry.key);
      std::string name;
      // Keys in a property list are strings, so a dictionary with another kind of key is refused
      // as a whole.
      if (key == nullptr || !plainText(key, name)) return nullptr;
      plist_t item = toNode(entry.value, depth + 1);
      if (item == nullptr) return nullptr;
      plist_dict_set_item(node.get(), name.c_str(), item);
    }
    return node.release();
  }
  return nullptr;
}

// Copies containers and leaves according to the option and returns a reference for the caller. A
// type that is not a property list type, null, or nesting beyond the limit makes the whole copy
// null. It does not look for 0 characters in strings, so a successful copy alone does not prove
// that the value can be written.
CFTypeRef deepCopy(CFTypeRef ref, CFOptionFlags option, size_t depth) {
  if (ref == nullptr || depth > kMaxDepth) return nullptr;
  const bool mutableLeaves = option == kCFPropertyListMutableContainersAndLeaves;
  const CFTypeID type = CFGetTypeID(ref);
  if (type == cf::kTypeString) {
    return mutableLeaves ? CFStringCreateMutableCopy(kCFAllocatorDefault, 0, CFStringRef(ref))
                         : CFStringCreateCopy(kCFAllocatorDefault, CFStringRef(ref));
  }
  if (type == cf::kTypeData) {
    return mutableLeaves ? CFDataCreateMutableCopy(kCFAllocatorDefault, 0, CFDataRef(ref))
                         : CFDataCreateCopy(kCFAllocatorDefault, CFDataRef(ref));
  }
  if (type == cf::kTypeNumber || type == cf::kTypeBoolean || type == CFDateGetTypeID()) {
    // These types cannot be changed after creation, so sharing the object is as good as copying
    // it.
    return CFRetain(ref);
  }
  if (const __CFArray* a = cf::array(ref)) {
    auto* copy = new __CFArray(&kCFTypeArrayCallBacks, option != kCFPropertyListImmutable);
    const Hold hold(copy);
    copy->values.reserve(a->values.size());
    for (const void* value : a->values) {
      CFTypeRef item = deepCopy(value, option, depth + 1);
      if (item == nullptr) return nullptr;
      copy->values.push_back(item);
    }
    return CFRetain(copy);
  }
  if (const __CFDictionary* d = cf::dictionary(ref)) {
    auto* copy =
        new __CFDictionary(&kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks,
                           option != kCFPropertyListImmutable);
    const Hold hold(copy);
    for (const auto& entry : d->entries) {
      if (cf::string(entry.key) == nullptr) return nullptr;
      // Keys are copied as immutable even when mutable leaves are asked for, because changing a
      // key inside a dictionary would break lookups.
      const Hold key(CFStringCreateCopy(kCFAllocatorDefault, CFStringRef(entry.key)));
      const Hold value(deepCopy(entry.value, option, depth + 1));
      if (value == nullptr) return nullptr;
      copy->put(key.get(), value.get(), true, true);
    }
    return CFRetain(copy);
  }
  return nullptr;
}

bool isWritableFormat(CFPropertyListFormat format) {
  return format == kCFPropertyListXMLFormat_v1_0 || format == kCFPropertyListBinaryFormat_v1_0;
}

// Parses screened bytes; null for anything libplist or the screen rejects.
plist_t parse(const UInt8* bytes, size_t length, CFPropertyListFormat& format) {
  const cf::CLocaleScope cLocale;
  plist_t root = nullptr;
  // The length is tested first so that the comparison never reads past the end of short data.
  if (length >= 8 && std::memcmp(bytes, "bplist00", 8) == 0) {
    if (!cf::plist::binaryShapeIsSafe(bytes, length)) return nullptr;
    plist_from_bin(reinterpret_cast<const char*>(bytes), uint32_t(length), &root);
    format = kCFPropertyListBinaryFormat_v1_0;
    return root;
  }
  // Another binary version, such as "bplist01", is turned away here instead of being handed to the
  // XML reader.
  if (length >= 6 && std::memcmp(bytes, "bplist", 6) == 0) return nullptr;
  // These three bytes are the UTF-8 byte order mark. It is skipped before the shape check, so the
  // check and the parser see the same text.
  if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    bytes += 3;
    length -= 3;
  }
  if (!cf::plist::xmlShapeIsSafe(bytes, length)) return nullptr;
  // libplist's XML reader expects a terminated string.
  const std::string text(reinterpret_cast<const char*>(bytes), length);
  plist_from_xml(text.c_str(), uint32_t(text.size()), &root);
  format = kCFPropertyListXMLFormat_v1_0;
  return root;
}

}  // namespace

CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data,
                                               CFOptionFlags options, CFPropertyListFormat* format,
                                               CFErrorRef* error) {
  if (error != nullptr) *error = nullptr;
  const __CFData* d = cf::data(data);
  if (d == nullptr || size_t(d->length()) > cf::plist::kMaxBytes) {
    setError(error, kCFPropertyListReadCorruptError, "property list data missing or too large");
    return nullptr;
  }
  CFPropertyListFormat found = 0;
  const Node root(parse(d->bytes(), size_t(d->length()), found));
  CFPropertyListRef result = root ? fromNode(root.get(), options, 0) : nullptr;
  if (result == nullptr) {
    setError(error, kCFPropertyListReadCorruptError, "malformed property list");
    return nullptr;
  }
  // The format is reported only on success; after a failure the caller's variable keeps its old
  // value.
  if (format != nullptr) *format = found;
  return result;
}

CFDataRef CFPropertyListCreateData(CFAllocatorRef, CFPropertyListRef propertyList,
                                   CFPropertyListFormat format, CFOptionFlags, CFErrorRef* error) {
  if (error != nullptr) *error = nullptr;
  // A null root stands for both an unsupported format and an object that cannot be converted, so
  // both end in the same error.
  const Node root(isWritableFormat(format) ? toNode(propertyList, 0) : nullptr);
  if (root == nullptr) {
    setError(error, kCFPropertyListWriteStreamError, "not a property list libplist can write");
    return nullptr;
  }
  char* bytes = nullptr;
  uint32_t length = 0;
  {
    const cf::CLocaleScope cLocale;
    if (format == kCFPropertyListXMLFormat_v1_0) {
      plist_to_xml(root.get(), &bytes, &length);
    } else {
      plist_to_bin(root.get(), &bytes, &length);
    }
  }
  if (bytes == nullptr) {
    setError(error, kCFPropertyListWriteStreamError, "libplist could not write the property list");
    return nullptr;
  }
  // CFDataCreate copies the bytes, so libplist's buffer can be freed right after, with the
  // function that matches the writer used.
  CFDataRef result = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<UInt8*>(bytes), length);
  if (format == kCFPropertyListXMLFormat_v1_0) {
    plist_to_xml_free(bytes);
  } else {
    plist_to_bin_free(bytes);
  }
  return result;
}

// Builds the full node tree and throws it away, so the answer follows the same rules as writing
// but costs a whole conversion.
Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format) {
  return isWritableFormat(format) && Node(toNode(plist, 0)) != nullptr;
}

CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef, CFPropertyListRef propertyList,
                                               CFOptionFlags mutabilityOption) {
  return deepCopy(propertyList, mutabilityOption, 0);
}

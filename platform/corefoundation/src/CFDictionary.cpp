/*
 * Implements a hash dictionary over plain pointers whose ownership, equality and hashing come from
 * callbacks. Entries lie in a vector in insertion order, and slots_ is an open-addressing table of
 * entry positions plus one, with 0 for an empty slot. Lookups probe the table and then read the
 * vector. Changes go through put, erase and clear, which keep the two in step and run the retain
 * and release callbacks; mutableDictionary filters out immutable dictionaries first.
 */
#include <algorithm>
#include <cstdio>

#include "CFDictionaryInternal.h"
#include "CFStringInternal.h"

namespace {

// A string key is copied so that a caller who later edits a mutable string does not change the
// stored key, whose cached hash would then be wrong. Other objects are only retained.
const void* copyStringKey(CFAllocatorRef, const void* key) {
  if (cf::string(key) != nullptr) return CFStringCreateCopy(kCFAllocatorDefault, CFStringRef(key));
  return CFRetain(key);
}

// Stand in when the caller passes no callbacks: pointers are kept without being retained, and
// compared and hashed by address.
const CFDictionaryKeyCallBacks kPlainKeyCallBacks = {0,       nullptr, nullptr,
                                                     nullptr, nullptr, nullptr};
const CFDictionaryValueCallBacks kPlainValueCallBacks = {0, nullptr, nullptr, nullptr, nullptr};

// Spreads pointer and small hashes over the low bits the table uses.
CFHashCode mix(CFHashCode h) {
  // Aligned addresses share their low bits: unmixed, 0x1000 and 0x2000 would both start at slot 0
  // of 8. The shifts bring high bits down to where the mask looks.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

std::string describeItem(CFDictionaryCopyDescriptionCallBack copyDescription, const void* item) {
  if (copyDescription == nullptr) {
    char pointer[32];
    std::snprintf(pointer, sizeof pointer, "<%p>", item);
    return pointer;
  }
  CFStringRef description = copyDescription(item);
  std::string text = cf::stringUTF8(description);
  if (description) CFRelease(description);
  return text;
}

__CFDictionary* mutableDictionary(CFMutableDictionaryRef dict) {
  __CFDictionary* d = cf::asMutable<__CFDictionary>(dict, cf::kTypeDictionary);
  return d && d->isMutable ? d : nullptr;
}

}  // namespace

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {
    0, cf::retainValue, cf::releaseValue, CFCopyDescription, CFEqual, CFHash};
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {
    0, copyStringKey, cf::releaseValue, CFCopyDescription, CFEqual, CFHash};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {
    0, cf::retainValue, cf::releaseValue, CFCopyDescription, CFEqual};

__CFDictionary::__CFDictionary(const CFDictionaryKeyCallBacks* keyCallBacks,
                               const CFDictionaryValueCallBacks* valueCallBacks, bool isMutable)
    : Object(cf::kTypeDictionary),
      keyCallBacks(keyCallBacks ? *keyCallBacks : kPlainKeyCallBacks),
      valueCallBacks(valueCallBacks ? *valueCallBacks : kPlainValueCallBacks),
      isMutable(isMutable) {}

__CFDictionary::~__CFDictionary() {
  clear();
}

CFHashCode __CFDictionary::hashOf(const void* key) const {
  // Without a hash callback the pointer itself is the hash, which matches comparison by address.
  return mix(keyCallBacks.hash ? keyCallBacks.hash(key) : reinterpret_cast<CFHashCode>(key));
}

bool __CFDictionary::sameValue(const void* a, const void* b) const {
  return a == b || (valueCallBacks.equal && valueCallBacks.equal(a, b));
}

long __CFDictionary::find(const void* key) const {
  // An empty table has no valid mask, since 0 - 1 wraps to the largest size_t.
  if (slots_.empty()) return -1;
  const CFHashCode h = hashOf(key);
  // The slot count starts at 8 and doubles, so it is a power of two and the mask acts as a modulo.
  const size_t mask = slots_.size() - 1;
  // The table is at most half full, so the probe always meets an empty slot.
  for (size_t s = h & mask;; s = (s + 1) & mask) {
    const size_t slot = slots_[s];
    if (slot == 0) return -1;
    const Entry& e = entries[slot - 1];
    // Comparing the cached hash first spares most calls of the equal callback. Keys that compare
    // equal must therefore hash alike, or the lookup misses them.
    if (e.hash == h && (e.key == key || (keyCallBacks.equal && keyCallBacks.equal(e.key, key)))) {
      return long(slot - 1);
    }
  }
}

void __CFDictionary::index(size_t entry) {
  // The entry must already be in the vector and the table must have a free slot. With 8 slots and
  // a hash ending in 7, a taken slot 7 leads on to (7 + 1) & 7, slot 0.
  const size_t mask = slots_.size() - 1;
  size_t s = entries[entry].hash & mask;
  while (slots_[s] != 0) s = (s + 1) & mask;
  slots_[s] = entry + 1;
}

void __CFDictionary::rebuildIndex(size_t slotCount) {
  slots_.assign(slotCount, 0);
  for (size_t i = 0; i < entries.size(); ++i) index(i);
}

void __CFDictionary::put(const void* key, const void* value, bool add, bool replace) {
  const long found = find(key);
  // add allows a new key and replace allows overwriting: CFDictionaryAddValue passes true and
  // false, CFDictionarySetValue true and true, CFDictionaryReplaceValue false and true. Leaving
  // here has retained nothing.
  if (found >= 0 ? !replace : !add) return;
  // The new value is retained before the old one is released, so setting the same object again
  // cannot drop its last reference in between. On a replacement the stored key stays as it was.
  const void* stored =
      valueCallBacks.retain ? valueCallBacks.retain(kCFAllocatorDefault, value) : value;
  if (found >= 0) {
    const void* old = entries[size_t(found)].value;
    entries[size_t(found)].value = stored;
    if (valueCallBacks.release) valueCallBacks.release(kCFAllocatorDefault, old);
    return;
  }
  const void* storedKey = keyCallBacks.retain ? keyCallBacks.retain(kCFAllocatorDefault, key) : key;
  // The retain callback may return another object than key, as copyStringKey can, so the hash is
  // taken from the key that is stored.
  entries.push_back({storedKey, stored, hashOf(storedKey)});
  // Keeps the table at most half full, which find relies on to stop. The first entry makes 8
  // slots; the fourth still fits, as 8 > 8 is false; the fifth gives 10 > 8 and 16 slots.
  // rebuildIndex covers the new entry too, so index is needed only in the other branch.
  if (entries.size() * 2 > slots_.size()) {
    rebuildIndex(std::max<size_t>(8, slots_.size() * 2));
  } else {
    index(entries.size() - 1);
  }
}

void __CFDictionary::erase(const void* key) {
  const long found = find(key);
  if (found < 0) return;
  const Entry gone = entries[size_t(found)];
  entries.erase(entries.begin() + found);
  // Entries behind the gap move down by one, and emptying a single slot would cut probe chains, so
  // the table is rebuilt at its present size. A removal thus costs time in proportion to the whole
  // dictionary.
  rebuildIndex(slots_.size());
  // Released last, when vector and table agree again, so a callback that comes back to this
  // dictionary finds it consistent. It also keeps key usable above if the caller passed the stored
  // pointer.
  if (keyCallBacks.release) keyCallBacks.release(kCFAllocatorDefault, gone.key);
  if (valueCallBacks.release) valueCallBacks.release(kCFAllocatorDefault, gone.value);
}

void __CFDictionary::clear() {
  // Moved out first, so release callbacks that look at this dictionary find it empty.
  const std::vector<Entry> gone = std::move(entries);
  entries.clear();
  slots_.clear();
  for (const Entry& e : gone) {
    if (keyCallBacks.release) keyCallBacks.release(kCFAllocatorDefault, e.key);
    if (valueCallBacks.release) valueCallBacks.release(kCFAllocatorDefault, e.value);
  }
}

bool __CFDictionary::equals(const Object& other) const {
  const auto& o = static_cast<const __CFDictionary&>(other);
  // With equal sizes and unique keys, finding each key of this one in the other is enough;
  // insertion order does not matter. Keys are looked up with the other dictionary's callbacks,
  // values compared with this one's.
  if (entries.size() != o.entries.size()) return false;
  for (const Entry& e : entries) {
    const long j = o.find(e.key);
    if (j < 0 || !sameValue(e.value, o.entries[size_t(j)].value)) return false;
  }
  return true;
}

std::string __CFDictionary::describe() const {
  // Gives text such as {a = 1; b = 2} in insertion order, or {} when empty.
  std::string text = "{";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) text += "; ";
    text += describeItem(keyCallBacks.copyDescription, entries[i].key) + " = " +
            describeItem(valueCallBacks.copyDescription, entries[i].value);
  }
  return text + "}";
}

CFTypeID CFDictionaryGetTypeID(void) {
  return cf::kTypeDictionary;
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values,
                                   CFIndex numValues, const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks) {
  if (numValues < 0 || (numValues > 0 && (keys == nullptr || values == nullptr))) return nullptr;
  auto* dict = new __CFDictionary(keyCallBacks, valueCallBacks, false);
  // A repeated key overwrites the earlier value but keeps its place: keys a, b, a with values 1,
  // 2, 3 give a = 3, then b = 2.
  for (CFIndex i = 0; i < numValues; ++i) dict->put(keys[i], values[i], true, true);
  return dict;
}

CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef, CFDictionaryRef theDict) {
  const __CFDictionary* d = cf::dictionary(theDict);
  if (d == nullptr) return nullptr;
  auto* copy = new __CFDictionary(&d->keyCallBacks, &d->valueCallBacks, false);
  // Goes through put so that the copy retains keys and values for itself and builds its own table.
  for (const auto& e : d->entries) copy->put(e.key, e.value, true, true);
  return copy;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks) {
  return new __CFDictionary(keyCallBacks, valueCallBacks, true);
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex,
                                                     CFDictionaryRef theDict) {
  const __CFDictionary* d = cf::dictionary(theDict);
  if (d == nullptr) return nullptr;
  auto* copy = new __CFDictionary(&d->keyCallBacks, &d->valueCallBacks, true);
  for (const auto& e : d->entries) copy->put(e.key, e.value, true, true);
  return copy;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef theDict) {
  const __CFDictionary* d = cf::dictionary(theDict);
  return d ? CFIndex(d->entries.size()) : 0;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void* key,
                                      const void** value) {
  const __CFDictionary* d = cf::dictionary(theDict);
  const long found = d ? d->find(key) : -1;
  if (found < 0) return false;
  if (value != nullptr) *value = d->entries[size_t(found)].value;
  return true;
}

const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key) {
  // Stays null when the key is absent, so a stored null looks the same;
  // CFDictionaryGetValueIfPresent tells the two apart. The value is not retained for the caller.
  const void* value = nullptr;
  CFDictionaryGetValueIfPresent(theDict, key, &value);
  return value;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void* key) {
  return CFDictionaryGetValueIfPresent(theDict, key, nullptr);
}

Boolean CFDictionaryContainsValue(CFDictionaryRef theDict, const void* value) {
  const __CFDictionary* d = cf::dictionary(theDict);
  if (d == nullptr) return false;
  // The table indexes keys only, so this walks the entries one by one.
  return std::any_of(d->entries.begin(), d->entries.end(),
                     [&](const auto& e) { return d->sameValue(e.value, value); });
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void** keys, const void** values) {
  const __CFDictionary* d = cf::dictionary(theDict);
  if (d == nullptr) return;
  // Each array that is not null needs room for CFDictionaryGetCount elements. Both are filled in
  // insertion order, so equal positions belong together, and nothing is retained.
  for (size_t i = 0; i < d->entries.size(); ++i) {
    if (keys != nullptr) keys[i] = d->entries[i].key;
    if (values != nullptr) values[i] = d->entries[i].value;
  }
}

void CFDictionaryApplyFunction(CFDictionaryRef theDict, CFDictionaryApplierFunction applier,
                               void* context) {
  const __CFDictionary* d = cf::dictionary(theDict);
  if (d == nullptr || applier == nullptr) return;
  // Re-checks the count each time in case the applier changes the dictionary.
  for (size_t i = 0; i < d->entries.size(); ++i) {
    applier(d->entries[i].key, d->entries[i].value, context);
  }
}

void CFDictionaryAddValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
  if (__CFDictionary* d = mutableDictionary(theDict)) d->put(key, value, true, false);
}

void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
  if (__CFDictionary* d = mutableDictionary(theDict)) d->put(key, value, true, true);
}

void CFDictionaryReplaceValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
  if (__CFDictionary* d = mutableDictionary(theDict)) d->put(key, value, false, true);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void* key) {
  if (__CFDictionary* d = mutableDictionary(theDict)) d->erase(key);
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef theDict) {
  // The slot table is dropped as well, so the next put starts again with 8 slots.
  if (__CFDictionary* d = mutableDictionary(theDict)) d->clear();
}

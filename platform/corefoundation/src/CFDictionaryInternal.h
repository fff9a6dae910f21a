#pragma once
// CFDictionary's object, for the property-list code. Entries keep insertion
// order in a vector; an open-addressing table of entry indexes finds keys.

#include <CoreFoundation/CFDictionary.h>

#include <vector>

#include "CFRuntime.h"

struct __CFDictionary final : cf::Object {
  struct Entry {
    const void* key;
    const void* value;
    CFHashCode hash;
  };

  __CFDictionary(const CFDictionaryKeyCallBacks* keyCallBacks,
                 const CFDictionaryValueCallBacks* valueCallBacks, bool isMutable);
  ~__CFDictionary() override;

  bool equals(const Object& other) const override;
  CFHashCode hash() const override { return CFHashCode(entries.size()); }
  std::string describe() const override;

  // The index of key's entry, or -1.
  long find(const void* key) const;
  // Adds or replaces as the flags allow, retaining what it stores.
  void put(const void* key, const void* value, bool add, bool replace);
  void erase(const void* key);
  void clear();
  bool sameValue(const void* a, const void* b) const;

  const CFDictionaryKeyCallBacks keyCallBacks;
  const CFDictionaryValueCallBacks valueCallBacks;
  const bool isMutable;
  std::vector<Entry> entries;

 private:
  CFHashCode hashOf(const void* key) const;
  void rebuildIndex(size_t slotCount);
  void index(size_t entry);

  std::vector<size_t> slots_;  // entry index + 1; 0 is empty
};

namespace cf {

inline const __CFDictionary* dictionary(CFTypeRef ref) {
  return as<__CFDictionary>(ref, kTypeDictionary);
}

}  // namespace cf

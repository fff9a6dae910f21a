#pragma once
// CFData's object, for the property-list code.

#include <CoreFoundation/CFData.h>

#include <vector>

#include "CFRuntime.h"

struct __CFData final : cf::Object {
  // Owns a copy of the bytes.
  __CFData(const UInt8* bytes, CFIndex length, bool isMutable);
  // Borrows external bytes, freeing them at the end when freeBytes.
  __CFData(const UInt8* external, CFIndex length, bool freeBytes, std::nullptr_t);
  ~__CFData() override;

  bool equals(const Object& other) const override;
  CFHashCode hash() const override;
  std::string describe() const override;

  const UInt8* bytes() const { return isExternal_ ? external_ : owned.data(); }
  CFIndex length() const { return isExternal_ ? externalLength_ : CFIndex(owned.size()); }

  const bool isMutable;
  std::vector<UInt8> owned;  // the bytes unless external

 private:
  const bool isExternal_;
  const UInt8* external_ = nullptr;
  CFIndex externalLength_ = 0;
  bool freeExternal_ = false;
};

namespace cf {

inline const __CFData* data(CFTypeRef ref) {
  return as<__CFData>(ref, kTypeData);
}

}  // namespace cf

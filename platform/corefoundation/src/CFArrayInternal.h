#pragma once
// CFArray's object, for the property-list code.

#include <CoreFoundation/CFArray.h>

#include <vector>

#include "CFRuntime.h"

struct __CFArray final : cf::Object {
  __CFArray(const CFArrayCallBacks* callBacks, bool isMutable);
  ~__CFArray() override;

  bool equals(const Object& other) const override;
  CFHashCode hash() const override { return CFHashCode(values.size()); }
  std::string describe() const override;

  // Takes a reference to value through the retain callback.
  const void* retained(const void* value) const;
  void release(const void* value) const;
  bool same(const void* a, const void* b) const;

  const CFArrayCallBacks callBacks;
  const bool isMutable;
  std::vector<const void*> values;
};

namespace cf {

inline const __CFArray* array(CFTypeRef ref) {
  return as<__CFArray>(ref, kTypeArray);
}

}  // namespace cf

#pragma once
// A value with a kind: an 8-bit or 16-bit string, an object, or a plain
// 8-byte number. Copies own what they hold: strings are duplicated, objects
// gain a reference.

#include <cstdint>

#include "FUnknown.h"

namespace Quenhardt {

class TaggedValue {
 public:
  enum Kind : uint16_t {
    kInteger = 1,
    kString8 = 4,
    kObject = 8,
    kOwned = 0x10,
    kString16 = 0x20,
  };

  TaggedValue() = default;
  // These hold the pointer without owning it.
  explicit TaggedValue(int64_t integer) : kind_(kInteger) { value_.integer = integer; }
  explicit TaggedValue(const char* text) : kind_(kString8) { value_.string8 = text; }
  explicit TaggedValue(const char16_t* text) : kind_(kString16) { value_.string16 = text; }
  explicit TaggedValue(FUnknown* object) : kind_(kObject) { value_.object = object; }

  TaggedValue(const TaggedValue& other) { copy(other); }
  // Safe against assigning a value to itself.
  TaggedValue& operator=(const TaggedValue& other);
  ~TaggedValue() { empty(); }

  // Frees an owned string or releases an owned object, then clears.
  void empty();

  uint16_t kind() const { return kind_; }
  bool owned() const { return (kind_ & kOwned) != 0; }
  int64_t integer() const { return value_.integer; }
  const char* string8() const { return value_.string8; }
  const char16_t* string16() const { return value_.string16; }
  FUnknown* object() const { return value_.object; }

 private:
  void copy(const TaggedValue& other);

  uint16_t kind_ = 0;
  union {
    int64_t integer;
    const char* string8;
    const char16_t* string16;
    FUnknown* object;
  } value_{0};
};

static_assert(sizeof(int64_t) == 8 && sizeof(void*) <= 8, "the value is 8 bytes");

}  // namespace Quenhardt

/*
 * Copies and clears tagged values so that an owning copy frees just what it duplicated or
 * referenced. Assignment runs empty() before copy(), because copy() overwrites the fields without
 * freeing them.
 */
#include "TaggedValue.h"

#include <cstring>
#include <string>

namespace Quenhardt {

namespace {

template <class Char>
const Char* duplicate(const Char* text) {
  if (text == nullptr) return nullptr;
  const size_t length = std::char_traits<Char>::length(text);
  Char* copy = new Char[length + 1];
  std::char_traits<Char>::copy(copy, text, length + 1);
  return copy;
}

}  // namespace

void TaggedValue::copy(const TaggedValue& other) {
  kind_ = other.kind_;
  // Flags are tested by bit, because an owned source also carries kOwned: an owned 8-bit string is
  // 0x14.
  if (kind_ & kString8) {
    value_.string8 = duplicate(other.value_.string8);
    kind_ |= kOwned;
  } else if (kind_ & kString16) {
    value_.string16 = duplicate(other.value_.string16);
    kind_ |= kOwned;
  } else if (kind_ & kObject) {
    value_.object = other.value_.object;
    if (value_.object != nullptr) value_.object->addRef();
    kind_ |= kOwned;
  } else {
    value_ = other.value_;
  }
}

TaggedValue& TaggedValue::operator=(const TaggedValue& other) {
  // Without this check, empty() would free the text that copy() is about to read.
  if (this != &other) {
    empty();
    copy(other);
  }
  return *this;
}

void TaggedValue::empty() {
  if (kind_ & kOwned) {
    if (kind_ & kString8) {
      delete[] value_.string8;
    } else if (kind_ & kString16) {
      delete[] value_.string16;
    } else if ((kind_ & kObject) && value_.object != nullptr) {
      value_.object->release();
    }
  }
  value_.integer = 0;
  kind_ = 0;
}

}  // namespace Quenhardt

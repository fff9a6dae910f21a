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
  m_kind = other.m_kind;
  if (m_kind & kString8) {
    m_value.string8 = duplicate(other.m_value.string8);
    m_kind |= kOwned;
  } else if (m_kind & kString16) {
    m_value.string16 = duplicate(other.m_value.string16);
    m_kind |= kOwned;
  } else if (m_kind & kObject) {
    m_value.object = other.m_value.object;
    if (m_value.object != nullptr) m_value.object->addRef();
    m_kind |= kOwned;
  } else {
    m_value = other.m_value;
  }
}

TaggedValue& TaggedValue::operator=(const TaggedValue& other) {
  if (this != &other) {
    empty();
    copy(other);
  }
  return *this;
}

void TaggedValue::empty() {
  if (m_kind & kOwned) {
    if (m_kind & kString8) {
      delete[] m_value.string8;
    } else if (m_kind & kString16) {
      delete[] m_value.string16;
    } else if ((m_kind & kObject) && m_value.object != nullptr) {
      m_value.object->release();
    }
  }
  m_value.integer = 0;
  m_kind = 0;
}

}  // namespace Quenhardt

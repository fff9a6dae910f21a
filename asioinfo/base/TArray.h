#pragma once
// Pointer arrays that grow by a step: 0 keeps the size fixed, -1 doubles it
// (to 10 from nothing), any other step is added. A step that would not make
// room (a negative one other than -1) makes the insert fail instead of
// shrinking the buffer below the elements it holds. Places that are out of
// range read as the empty element.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "TContainer.h"

namespace Quenhardt {

template <class T>
class TArrayBase : public TContainer<T> {
 public:
  explicit TArrayBase(int32_t growStep = 10, T empty = nullptr)
      : m_empty(empty), m_growStep(growStep) {}
  TArrayBase(const TArrayBase&) = delete;
  TArrayBase& operator=(const TArrayBase&) = delete;
  ~TArrayBase() override { std::free(m_elements); }

  int32_t total() const override { return m_count; }
  int32_t capacity() const { return m_capacity; }
  int32_t growStep() const { return m_growStep; }
  void setGrowStep(int32_t step) { m_growStep = step; }

  bool insertAt(int32_t index, T element) {
    if (index < 0 || index > m_count) return false;
    if (m_count >= m_capacity && !grow()) return false;
    std::memmove(m_elements + index + 1, m_elements + index, size_t(m_count - index) * sizeof(T));
    m_elements[index] = element;
    ++m_count;
    return true;
  }
  bool add(T element) { return insertAt(m_count, element); }

  bool removeAt(int32_t index) {
    if (index < 0 || index >= m_count) return false;
    std::memmove(m_elements + index, m_elements + index + 1,
                 size_t(m_count - index - 1) * sizeof(T));
    m_elements[--m_count] = m_empty;
    return true;
  }
  void remove(T element) { removeAt(indexOf(element)); }
  void removeAll() {
    std::fill(m_elements, m_elements + m_count, m_empty);
    m_count = 0;
  }

  T at(int32_t index) const { return index >= 0 && index < m_count ? m_elements[index] : m_empty; }
  int32_t indexOf(T element) const {
    const T* found = std::find(m_elements, m_elements + m_count, element);
    return found == m_elements + m_count ? -1 : int32_t(found - m_elements);
  }
  bool contains(T element) const { return indexOf(element) >= 0; }
  int32_t countOf(T element) const {
    return int32_t(std::count(m_elements, m_elements + m_count, element));
  }

 private:
  bool grow() {
    int64_t next;
    if (m_growStep == 0) return false;
    if (m_growStep == -1) {
      next = m_capacity <= 0 ? 10 : int64_t(m_capacity) * 2;
    } else {
      next = int64_t(m_capacity) + m_growStep;
    }
    if (next <= m_count || next > std::numeric_limits<int32_t>::max()) return false;
    T* elements = static_cast<T*>(std::malloc(size_t(next) * sizeof(T)));
    if (elements == nullptr) return false;
    if (m_count != 0) std::memcpy(elements, m_elements, size_t(m_count) * sizeof(T));
    std::free(m_elements);
    m_elements = elements;
    m_capacity = int32_t(next);
    return true;
  }

  T m_empty;
  int32_t m_capacity = 0;
  int32_t m_growStep;
  int32_t m_count = 0;
  T* m_elements = nullptr;
};

template <class T>
class TArrayIterator final : public TIterator<T> {
 public:
  explicit TArrayIterator(const TArrayBase<T>& array) : m_array(array) {}

  bool done() const override { return m_position < 0 || m_position >= m_array.total(); }
  T next() override { return step(+1); }
  T previous() override { return step(-1); }
  T current() const override { return m_array.at(m_position); }
  void first() override { m_position = 0; }
  void last() override { m_position = m_array.total() - 1; }

 private:
  T step(int32_t direction) {
    if (done()) return m_array.at(m_position);
    const T element = m_array.at(m_position);
    m_position += direction;
    return element;
  }

  const TArrayBase<T>& m_array;
  int32_t m_position = 0;
};

template <class T>
class TArray final : public TArrayBase<T> {
 public:
  using TArrayBase<T>::TArrayBase;

  TIterator<T>* newIterator() const override { return new TArrayIterator<T>(*this); }
};

}  // namespace Quenhardt

/*
 * Stores raw pointers in one malloc buffer and walks them through an iterator. Insertions go
 * through insertAt, which calls grow when the buffer is full, and removal by value goes through
 * indexOf and removeAt. The array does not delete or release what its pointers name. An iterator
 * reads the array live by position, so it must not outlive the array, and inserts or removals
 * during a walk can shift what it returns next.
 */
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
      : empty_(empty), growStep_(growStep) {}
  TArrayBase(const TArrayBase&) = delete;
  TArrayBase& operator=(const TArrayBase&) = delete;
  ~TArrayBase() override { std::free(elements_); }

  int32_t total() const override { return count_; }
  int32_t capacity() const { return capacity_; }
  int32_t growStep() const { return growStep_; }
  void setGrowStep(int32_t step) { growStep_ = step; }

  // An index equal to the count appends. Growth comes before the shift, so a failure leaves the
  // elements as they were; inserting at 1 among 3 moves 2 elements up one place.
  bool insertAt(int32_t index, T element) {
    if (index < 0 || index > count_) return false;
    if (count_ >= capacity_ && !grow()) return false;
    std::memmove(elements_ + index + 1, elements_ + index, size_t(count_ - index) * sizeof(T));
    elements_[index] = element;
    ++count_;
    return true;
  }
  bool add(T element) { return insertAt(count_, element); }

  bool removeAt(int32_t index) {
    if (index < 0 || index >= count_) return false;
    // Closes the gap: removing index 1 of 4 moves 2 elements down, and old slot 3 is then reset to
    // the empty element.
    std::memmove(elements_ + index, elements_ + index + 1, size_t(count_ - index - 1) * sizeof(T));
    elements_[--count_] = empty_;
    return true;
  }
  // Drops the first match only; a missing element gives index -1, which removeAt refuses.
  void remove(T element) { removeAt(indexOf(element)); }
  void removeAll() {
    std::fill(elements_, elements_ + count_, empty_);
    count_ = 0;
  }

  T at(int32_t index) const { return index >= 0 && index < count_ ? elements_[index] : empty_; }
  int32_t indexOf(T element) const {
    const T* found = std::find(elements_, elements_ + count_, element);
    return found == elements_ + count_ ? -1 : int32_t(found - elements_);
  }
  bool contains(T element) const { return indexOf(element) >= 0; }
  int32_t countOf(T element) const {
    return int32_t(std::count(elements_, elements_ + count_, element));
  }

 private:
  bool grow() {
    int64_t next;
    if (growStep_ == 0) return false;
    if (growStep_ == -1) {
      next = capacity_ <= 0 ? 10 : int64_t(capacity_) * 2;
    } else {
      next = int64_t(capacity_) + growStep_;
    }
    // The 64-bit size makes overflow visible: doubling 1342177280 gives 2684354560, which is
    // refused. A step of -3 on a full array of 10 gives 7 and is refused too.
    if (next <= count_ || next > std::numeric_limits<int32_t>::max()) return false;
    // The old buffer is freed only after the copy, so a failed allocation keeps the array usable.
    T* elements = static_cast<T*>(std::malloc(size_t(next) * sizeof(T)));
    if (elements == nullptr) return false;
    if (count_ != 0) std::memcpy(elements, elements_, size_t(count_) * sizeof(T));
    std::free(elements_);
    elements_ = elements;
    capacity_ = int32_t(next);
    return true;
  }

  T empty_;
  int32_t capacity_ = 0;
  int32_t growStep_;
  int32_t count_ = 0;
  T* elements_ = nullptr;
};

template <class T>
class TArrayIterator final : public TIterator<T> {
 public:
  explicit TArrayIterator(const TArrayBase<T>& array) : array_(array) {}

  bool done() const override { return position_ < 0 || position_ >= array_.total(); }
  T next() override { return step(+1); }
  T previous() override { return step(-1); }
  T current() const override { return array_.at(position_); }
  void first() override { position_ = 0; }
  // An empty array gives -1, which done() reports as finished.
  void last() override { position_ = array_.total() - 1; }

 private:
  // Returns the element at the position and then moves. Once done, it no longer moves and returns
  // the empty element; first() or last() starts a new walk.
  T step(int32_t direction) {
    if (done()) return array_.at(position_);
    const T element = array_.at(position_);
    position_ += direction;
    return element;
  }

  const TArrayBase<T>& array_;
  int32_t position_ = 0;
};

template <class T>
class TArray final : public TArrayBase<T> {
 public:
  using TArrayBase<T>::TArrayBase;

  TIterator<T>* newIterator() const override { return new TArrayIterator<T>(*this); }
};

}  // namespace Quenhardt

#pragma once
// A container of pointers and an iterator over one.

#include <cstdint>
#include <type_traits>

namespace Quenhardt {

template <class T>
class TIterator {
  static_assert(std::is_pointer_v<T>, "the containers hold pointers");

 public:
  virtual ~TIterator() = default;
  virtual bool done() const = 0;
  virtual T next() = 0;
  virtual T previous() = 0;
  virtual T current() const = 0;
  virtual void first() = 0;
  virtual void last() = 0;
};

template <class T>
class TContainer {
  static_assert(std::is_pointer_v<T>, "the containers hold pointers");

 public:
  virtual ~TContainer() = default;
  virtual int32_t total() const = 0;
  // The caller deletes the iterator.
  virtual TIterator<T>* newIterator() const = 0;
};

}  // namespace Quenhardt

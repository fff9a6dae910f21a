#pragma once
// Atomic counter operations with full ordering, on plain fields so the
// records that hold them keep their binary layout.

#include <atomic>
#include <cstdint>

namespace Quenhardt::Atomic {

// The new value.
inline int32_t increment(int32_t& value) {
  return std::atomic_ref(value).fetch_add(1) + 1;
}
inline int32_t decrement(int32_t& value) {
  return std::atomic_ref(value).fetch_sub(1) - 1;
}
// The previous value.
inline int32_t add(int32_t& value, int32_t amount) {
  return std::atomic_ref(value).fetch_add(amount);
}
inline bool compareAndSwap(int32_t& value, int32_t expected, int32_t desired) {
  return std::atomic_ref(value).compare_exchange_strong(expected, desired);
}
inline bool compareAndSwap(int64_t& value, int64_t expected, int64_t desired) {
  return std::atomic_ref(value).compare_exchange_strong(expected, desired);
}

}  // namespace Quenhardt::Atomic

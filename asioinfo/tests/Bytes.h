#pragma once
// Checks on the raw bytes of a record.

#include <cstddef>
#include <cstdint>

inline bool allZero(const void* bytes, size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < size; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

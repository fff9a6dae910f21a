/*
 * Turns 8-bit text into lasting 16-bit text on first request and answers later requests from two
 * maps under one lock. Entries are never erased and map nodes do not move, so a returned pointer
 * stays good after the lock is released.
 */
#include "StringTable.h"

#include <cstring>

namespace Quenhardt {

namespace {

std::u16string widened(const char* text, size_t length) {
  // Through unsigned char, byte 0xE9 becomes 0x00E9; a signed char would extend it to 0xFFE9.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  return std::u16string(bytes, bytes + length);
}

}  // namespace

StringTable& StringTable::instance() {
  // Made on first use; freed with every kept string when the module unloads.
  static StringTable table;
  return table;
}

const char16_t* StringTable::wide(const char* text) {
  if (text == nullptr) return nullptr;
  std::lock_guard lock(lock_);
  auto found = strings_.find(text);
  if (found == strings_.end()) {
    found = strings_.emplace(text, widened(text, std::strlen(text))).first;
  }
  return found->second.c_str();
}

const char16_t* StringTable::wide(char c) {
  std::lock_guard lock(lock_);
  auto found = characters_.find(c);
  if (found == characters_.end()) found = characters_.emplace(c, widened(&c, 1)).first;
  return found->second.c_str();
}

}  // namespace Quenhardt

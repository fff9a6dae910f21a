#pragma once
// The settings protocol's messages written out byte by byte, as the tests
// expect the computer and the devices to send them.

#include <cstdint>
#include <vector>

namespace cptest {

using Bytes = std::vector<uint8_t>;

inline Bytes request(const char* item, uint8_t byte12) {
  return {
      0xF0,   0x7E, 0x30, 0x07, 0x03, 0x10, 'B', 'I', 'N', ' ', uint8_t(item[0]), uint8_t(item[1]),
      byte12, 0xF7};
}

inline Bytes reply(const char* item, uint8_t value) {
  return {
      0xF0,  0x7E, 0x10, 0x07, 0x02, 0x30, 'B', 'I', 'N', ' ', uint8_t(item[0]), uint8_t(item[1]),
      value, 0xF7};
}

}  // namespace cptest

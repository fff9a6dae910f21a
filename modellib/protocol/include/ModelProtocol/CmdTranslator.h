#pragma once
// One command to the bytes of its message.

#include <cstdint>

namespace mixer_protocol {

class CmdTranslator {
 public:
  CmdTranslator() = delete;

  // On success out is a malloc'ed block of length bytes; on failure out and
  // length are untouched.
  static bool write(uint8_t*& out, uint32_t& length, uint16_t command, const void* data, int size);
};

}  // namespace mixer_protocol

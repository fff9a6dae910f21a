#pragma once
// Decodes the body of a memory category: parameter values, plain and with a request id.

#include <cstdint>

#include "ProtocolTypes.h"

namespace mixer_protocol {

class ParameterChangeMemory {
 public:
  ParameterChangeMemory() = delete;

  // body: the bytes between the category byte and the closing F7.
  static bool convertFromSysEx(CommandData& out, const uint8_t* body, int length);
};

}  // namespace mixer_protocol

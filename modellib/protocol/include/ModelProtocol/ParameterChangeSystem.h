#pragma once
// Decodes the body of a system category: port status, model id, firmware version.

#include <cstdint>

#include "ProtocolTypes.h"

namespace mixer_protocol {

class ParameterChangeSystem {
 public:
  ParameterChangeSystem() = delete;

  // body: the bytes between the category byte and the closing F7.
  static bool convertFromSysEx(CommandData& out, const uint8_t* body, int length);
};

}  // namespace mixer_protocol

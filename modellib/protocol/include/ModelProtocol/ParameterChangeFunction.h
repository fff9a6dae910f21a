#pragma once
// Decodes the body of a function category: save and discard results, factory reset.

#include <cstdint>

#include "ProtocolTypes.h"

namespace mixer_protocol {

class ParameterChangeFunction {
 public:
  ParameterChangeFunction() = delete;

  // body: the bytes between the category byte and the closing F7.
  static bool convertFromSysEx(CommandData& out, const uint8_t* body, int length);
};

}  // namespace mixer_protocol

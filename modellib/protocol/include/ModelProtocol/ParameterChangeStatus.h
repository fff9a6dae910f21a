#pragma once
// Decodes the body of a status category: meter levels and dB values, HDMI information.

#include <cstdint>

#include "ProtocolTypes.h"

namespace mixer_protocol {

class ParameterChangeStatus {
 public:
  ParameterChangeStatus() = delete;

  // body: the bytes between the category byte and the closing F7.
  static bool convertFromSysEx(CommandData& out, const uint8_t* body, int length);
};

}  // namespace mixer_protocol

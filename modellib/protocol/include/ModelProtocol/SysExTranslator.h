#pragma once
// Received bytes to messages, and one message to its CommandData.

#include <cstdint>

#include "ProtocolTypes.h"

namespace mixer_protocol {

class SysExTranslator {
 public:
  SysExTranslator() = delete;

  // The next complete message in buffer[from, size): start and length of the
  // F0 .. F7 run. False when none is complete; start is then the last F0
  // seen, or from, and length is not written.
  static bool split(uint32_t& start, uint32_t& length, uint32_t from, const uint8_t* buffer,
                    uint32_t size);

  // Decodes one message, F0 through F7. A message whose inner bytes are not
  // all MIDI data bytes (below 0x80) is refused: no field of the protocol
  // can hold such a byte.
  static bool read(CommandData& out, const uint8_t* message, int length);
};

}  // namespace mixer_protocol

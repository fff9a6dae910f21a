/*
 * Finds SysEx messages in a byte buffer and turns one complete message into a CommandData. split
 * marks the next message by offset and length; read checks framing and header, then passes the
 * bytes after the header to ParameterChange or, if that does not claim them, to BulkDump.
 */
#include "ModelProtocol/SysExTranslator.h"

#include <cstring>

#include "ModelProtocol/BulkDump.h"
#include "ModelProtocol/ParameterChange.h"
#include "ModelProtocol/ProtocolConstants.h"

namespace mixer_protocol {

bool SysExTranslator::split(uint32_t& start, uint32_t& length, uint32_t from, const uint8_t* buffer,
                            uint32_t size) {
  start = from;
  if (buffer == nullptr || from >= size) return false;
  bool inMessage = false;
  uint32_t messageStart = from;
  for (uint32_t i = from; i < size; ++i) {
    if (buffer[i] == kSysExStart) {
      // A new F0 before any F7 restarts the message; the bytes before it are dropped.
      inMessage = true;
      messageStart = i;
    } else if (buffer[i] == kSysExEnd && inMessage) {
      start = messageStart;
      length = i - messageStart + 1;
      return true;
    }
  }
  // Without a complete message, start points at the unfinished one, or stays at from, and length
  // is not set.
  start = messageStart;
  return false;
}

bool SysExTranslator::read(CommandData& out, const uint8_t* message, int length) {
  constexpr int kVelmorHeader = sizeof(header_VELMOR);
  if (message == nullptr || length <= kVelmorHeader) return false;
  if (std::memcmp(message, header_VELMOR, kVelmorHeader) != 0) return false;
  if (message[length - 1] != kSysExEnd) return false;
  // Between the first and last byte MIDI allows only 7-bit data.
  for (int i = 1; i < length - 1; ++i) {
    if (message[i] >= 0x80) return false;
  }
  const uint8_t* rest = message + kVelmorHeader;
  const int restLength = length - kVelmorHeader;
  if (ParameterChange::checkHeader(rest, restLength)) {
    return ParameterChange::convertFromSysEx(out, rest, restLength);
  }
  return BulkDump::convertFormSysEx(out, rest, restLength);
}

}  // namespace mixer_protocol

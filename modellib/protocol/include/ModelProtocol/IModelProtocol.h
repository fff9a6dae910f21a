#pragma once
// The model plug-in's device codec as the host sees it: cut a received byte
// stream into messages, decode one message, build the bytes of one command.

#include <CrossPlatformCOM.h>

#include <cstdint>

#include "ProtocolTypes.h"

class IModelProtocol : public IUnknown {
 public:
  static constexpr V_GUID kInterfaceID = V_GUID::fromString("FBA10D2A-DD14-429B-ACB3-C64045486782");

  // Finds the next complete message (F0 .. F7) in buffer[from, size). False
  // when there is none yet; start is then where the pending message begins
  // (or from), and the host keeps the bytes from there on.
  virtual bool split(uint32_t& start, uint32_t& length, uint32_t from, const uint8_t* buffer,
                     uint32_t size) = 0;
  // Decodes one complete message; false when no form of the protocol matches,
  // and then nothing is left allocated in out.
  virtual bool read(CommandData& out, const uint8_t* message, int length) = 0;
  // Builds the bytes of one command (COMMAND_ID) into a malloc'ed block the
  // caller frees; data and size mean what the command needs. False leaves out
  // and length untouched.
  virtual bool write(uint8_t*& out, uint32_t& length, uint16_t command, const void* data,
                     int size) = 0;
  virtual ~IModelProtocol() = default;
};

/*
 * Passes each call on with its arguments unchanged: split and read, for received bytes, go to
 * SysExTranslator, and write, for outgoing commands, goes to CmdTranslator. Nothing is kept here
 * between calls.
 */
#include "ModelProtocol/ModelProtocol.h"

#include "ModelProtocol/CmdTranslator.h"
#include "ModelProtocol/SysExTranslator.h"

bool ModelProtocol::split(uint32_t& start, uint32_t& length, uint32_t from, const uint8_t* buffer,
                          uint32_t size) {
  return mixer_protocol::SysExTranslator::split(start, length, from, buffer, size);
}

bool ModelProtocol::read(CommandData& out, const uint8_t* message, int length) {
  return mixer_protocol::SysExTranslator::read(out, message, length);
}

bool ModelProtocol::write(uint8_t*& out, uint32_t& length, uint16_t command, const void* data,
                          int size) {
  return mixer_protocol::CmdTranslator::write(out, length, command, data, size);
}

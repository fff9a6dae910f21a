/*
 * Decodes the replies to the configuration commands: save and discard bring a result number,
 * factory reset only its type.
 */
#include "ModelProtocol/ParameterChangeFunction.h"

#include "ModelProtocol/ProtocolConstants.h"

namespace mixer_protocol {

namespace {

constexpr uint8_t kConfig = 0x02;

enum SubCode : uint8_t {
  kSaveConfig = 0x01,
  kDiscardConfig = 0x04,
  kFactoryReset = 0x05,
};

// Three groups, high first: a 21-bit result.
bool readResult(const uint8_t* bytes, int length, uint32_t& value) {
  if (length < 3) return false;
  // The result keeps all 21 bits, not just 16. For example 01 02 03 gives 16384 + 256 + 3 = 16643.
  value = (uint32_t(bytes[0]) << (2 * SHIFT_BIT)) | (uint32_t(bytes[1]) << SHIFT_BIT) | bytes[2];
  return true;
}

}  // namespace

bool ParameterChangeFunction::convertFromSysEx(CommandData& out, const uint8_t* body, int length) {
  if (length < 2 || body[0] != kConfig) return false;
  uint32_t value = 0;
  switch (body[1]) {
    case kSaveConfig:
      if (!readResult(body + 2, length - 2, value)) return false;
      out.type = RCV_SAVE_CONFIG;
      out.value = value;
      return true;
    case kDiscardConfig:
      if (!readResult(body + 2, length - 2, value)) return false;
      out.type = RCV_DISCARD_CONFIG;
      out.value = value;
      return true;
    case kFactoryReset:
      // A factory reset sets the type alone; out.value is left unwritten and must not be read.
      out.type = RCV_FACTORY_RESET;
      return true;
    default:
      return false;
  }
}

}  // namespace mixer_protocol

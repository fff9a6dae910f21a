/*
 * Decodes parameter values in five layouts, told apart by the sub-code. The record is built
 * locally and copied to out only when every field was present.
 */
#include "ModelProtocol/ParameterChangeMemory.h"

#include "ModelProtocol/SysExEncoding.h"

namespace mixer_protocol {

namespace {

enum SubCode : uint8_t {
  kValue = 0x01,
  kElementValue = 0x02,
  kFlaggedValue = 0x03,
  kValueWithRequestId = 0x04,
  kFlaggedValueWithRequestId = 0x05,
};

// What a decoded message of the flagged forms carries in PRM_INFO::flags.
constexpr uint16_t kDecodedFlag = 4;

}  // namespace

bool ParameterChangeMemory::convertFromSysEx(CommandData& out, const uint8_t* body, int length) {
  if (length < 1) return false;
  const uint8_t subCode = body[0];
  // Relies on the sub-codes being contiguous, 01 to 05.
  if (subCode < kValue || subCode > kFlaggedValueWithRequestId) return false;
  const uint8_t* position = body + 1;
  int remaining = length - 1;
  PRM_INFO prm{};
  const bool withRequestId =
      subCode == kValueWithRequestId || subCode == kFlaggedValueWithRequestId;
  if (withRequestId) {
    if (remaining < 1) return false;
    // In the request-id forms the index carries the id, a single byte before the item id.
    prm.index = *position++;
    --remaining;
  }
  uint32_t value = 0;
  if (!getUint16(position, remaining, prm.id) || !getUint16(position, remaining, prm.ch)) {
    return false;
  }
  // Only this form sends an array index, between channel and value; the plain and flagged forms
  // leave it 0.
  if (subCode == kElementValue && !getUint16(position, remaining, prm.index)) return false;
  if (!getUint32(position, remaining, value)) return false;
  prm.value = int32_t(value);
  if (subCode == kFlaggedValue || subCode == kFlaggedValueWithRequestId) prm.flags = kDecodedFlag;
  out.type = withRequestId ? RCV_PRM_WITH_REQID : RCV_PRM;
  out.prm = prm;
  return true;
}

}  // namespace mixer_protocol

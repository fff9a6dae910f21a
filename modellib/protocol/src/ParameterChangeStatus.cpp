/*
 * Decodes status messages: meter readings, as levels or dB, and HDMI information. The result is
 * placed in a malloc'ed buffer that passes to the caller through out.
 */
#include "ModelProtocol/ParameterChangeStatus.h"

#include <cstdlib>
#include <cstring>

#include "ModelProtocol/ProtocolConstants.h"

namespace mixer_protocol {

namespace {

enum SubCode : uint8_t {
  kMeterLevel = 0x02,
  kMeterDb = 0x03,
  kHdmiInfo = 0x05,
};

// A dB value is a 14-bit two's-complement number, widened to 16 bits.
constexpr uint32_t kDbSignBit = 0x2000;
// For example the pair 7F 7F gives 0x3FFF; bit 0x2000 is set, so it becomes 0xFFFF, which is -1 in
// 16 bits. The upper half of the 32-bit value stays zero.
constexpr uint32_t kDbWidening = 0xC000;

// One value per whole (hi, lo) pair; a lone last byte is ignored.
bool decodeMeter(CommandData& out, const uint8_t* pairs, int length, bool db) {
  const int count = length / 2;
  uint32_t* values = nullptr;
  // No whole pair is still a success, with null data and size 0, so a reader has to go by the
  // size.
  if (count > 0) {
    values = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * count));
    if (values == nullptr) return false;
  }
  for (int i = 0; i < count; ++i) {
    uint32_t value = (uint32_t(pairs[2 * i]) << SHIFT_BIT) + pairs[2 * i + 1];
    if (db && (value & kDbSignBit) != 0) value |= kDbWidening;
    values[i] = value;
  }
  out.type = db ? RCV_METER_DB : RCV_METER_LEVEL;
  out.buffer.data = values;
  out.buffer.size = uint32_t(count);
  return true;
}

bool decodeHdmiInfo(CommandData& out, const uint8_t* bytes, int length) {
  // An empty reply is refused here, unlike an empty meter message.
  if (length < 1) return false;
  void* copy = std::malloc(size_t(length));
  if (copy == nullptr) return false;
  std::memcpy(copy, bytes, size_t(length));
  out.type = RCV_HDMI_INFO;
  out.buffer.data = copy;
  out.buffer.size = uint32_t(length);
  return true;
}

}  // namespace

bool ParameterChangeStatus::convertFromSysEx(CommandData& out, const uint8_t* body, int length) {
  if (length < 1) return false;
  switch (body[0]) {
    case kMeterLevel:
      return decodeMeter(out, body + 1, length - 1, false);
    case kMeterDb:
      return decodeMeter(out, body + 1, length - 1, true);
    case kHdmiInfo:
      return decodeHdmiInfo(out, body + 1, length - 1);
    default:
      return false;
  }
}

}  // namespace mixer_protocol

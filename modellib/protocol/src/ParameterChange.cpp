/*
 * Builds the parameter messages and bulk dump requests, and routes received parameter messages to
 * the decoder of their category. For sending, convertToSysEx picks a builder by command, and the
 * builder appends header, category, sub-code, fields and F7 to the buffer. For receiving,
 * checkHeader has to accept the bytes before convertFromSysEx strips the frame and hands the body
 * on. Wide numbers travel in three or five 7-bit groups, while one-byte fields are cut to seven
 * bits.
 */
#include "ModelProtocol/ParameterChange.h"

#include <cstring>
#include <iterator>

#include "ModelProtocol/ParameterChangeFunction.h"
#include "ModelProtocol/ParameterChangeMemory.h"
#include "ModelProtocol/ParameterChangeStatus.h"
#include "ModelProtocol/ParameterChangeSystem.h"
#include "ModelProtocol/ProtocolConstants.h"
#include "ModelProtocol/SysExEncoding.h"

namespace mixer_protocol {

namespace {

using Bytes = std::vector<uint8_t>;

// A one-byte field inside a message must be a MIDI data byte, or it would
// end the message: only its low seven bits are sent.
uint8_t dataByte(int value) {
  return uint8_t(value & 0x7F);
}

// N is deduced from the array, so a header is appended whole whatever its length.
template <size_t N>
void append(Bytes& out, const uint8_t (&bytes)[N]) {
  out.insert(out.end(), std::begin(bytes), std::end(bytes));
}

void append(Bytes& out, std::initializer_list<uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The record may sit anywhere in the caller's memory.
bool readPrm(const void* data, PRM_INFO& prm) {
  if (data == nullptr) return false;
  // The size argument of the command is not consulted, so data must point to a complete PRM_INFO.
  std::memcpy(&prm, data, sizeof prm);
  return true;
}

// The function-category commands that carry a settings number:
// H30, 03, 02, sub-code, value(3), F7.
void appendConfigRequest(Bytes& out, uint8_t subCode, const PRM_INFO& prm) {
  append(out, header_parameterChangeRequest);
  append(out, {kCategoryFunction, 0x02, subCode});
  // Only the low 16 bits of the value are sent: -1 goes out as 0xFFFF, in groups 03 7F 7F.
  translateUint16(uint16_t(prm.value), out);
  out.push_back(kSysExEnd);
}

}  // namespace

// Here rest starts at the status byte. Only its high four bits are compared, and both changes and
// requests pass.
bool ParameterChange::checkHeader(const uint8_t* rest, int length) {
  if (rest == nullptr || length < 3) return false;
  const uint8_t status = rest[0] >> 4;
  if (status != kStatusParameterChange && status != kStatusParameterRequest) return false;
  return rest[1] == kModelGroup && rest[2] == kModelByte;
}

// Does not test rest for null, so checkHeader must have accepted it first. A decoder that succeeds
// may leave malloc'ed memory in out, which the caller then owns.
bool ParameterChange::convertFromSysEx(CommandData& out, const uint8_t* rest, int length) {
  // Status, 3E, 14, category, body, F7.
  constexpr int kCategoryOffset = 3;
  if (length < kCategoryOffset + 2) return false;
  const uint8_t* body = rest + kCategoryOffset + 1;
  // Leaves out the four bytes before the body and the F7 after it: a message with length 9 has a
  // body of 4. An empty body gets through here and is refused by the decoders.
  const int bodyLength = length - (kCategoryOffset + 2);
  switch (rest[kCategoryOffset]) {
    case kCategorySystem:
      return ParameterChangeSystem::convertFromSysEx(out, body, bodyLength);
    case kCategoryMemory:
      return ParameterChangeMemory::convertFromSysEx(out, body, bodyLength);
    case kCategoryStatus:
      // A status request from the mixer is not decoded.
      if ((rest[0] >> 4) != kStatusParameterChange) return false;
      return ParameterChangeStatus::convertFromSysEx(out, body, bodyLength);
    case kCategoryFunction:
      return ParameterChangeFunction::convertFromSysEx(out, body, bodyLength);
    default:
      return false;
  }
}

// The meaning of size depends on the command: it is the text length for CMD_SEND_VERSION, but the
// value itself for the monitor mode, active sense and request-id bulk commands. A refusal leaves
// out untouched, and CmdTranslator then tries BulkDump.
bool ParameterChange::convertToSysEx(Bytes& out, uint16_t command, const void* data, int size) {
  PRM_INFO prm{};
  switch (command) {
    case CMD_SET_PRM:
      if (!readPrm(data, prm)) return false;
      convertSetPrm(out, prm);
      return true;
    case CMD_STORE_1:
      convertStore(out, 1);
      return true;
    case CMD_STORE_2:
      convertStore(out, 2);
      return true;
    case CMD_REQUEST_SCENE_DATA:
      convertRequestData(out, BULK_CHUNK_SCENE);
      return true;
    case CMD_REQUEST_CHUNK2_DATA:
      convertRequestData(out, BULK_CHUNK_CHUNK2);
      return true;
    case CMD_REQUEST_ALL_DATA:
      convertRequestData(out, BULK_CHUNK_ALL);
      return true;
    case CMD_METER_START:
      convertStartMeter(out, METER_START);
      return true;
    case CMD_METER_STOP:
      convertStartMeter(out, METER_STOP);
      return true;
    case CMD_GET_VERSION:
      convertGetVersion(out);
      return true;
    case CMD_GET_PRM:
      if (!readPrm(data, prm)) return false;
      convertGetPrm(out, prm);
      return true;
    case CMD_SEND_VERSION:
      // A length of zero is accepted and gives a message without text, but data must still be
      // non-null.
      if (data == nullptr || size < 0) return false;
      convertSendVersion(out, static_cast<const uint8_t*>(data), size);
      return true;
    case CMD_SET_MONITOR_MATRIX_CTRL_MODE:
      // No record is read here: size is the mode.
      convertSetMonitorMatrixCtrlMode(out, size);
      return true;
    case CMD_FX_ASSIGN:
      if (!readPrm(data, prm)) return false;
      convertFxAssign(out, prm);
      return true;
    case CMD_FX_RESET:
      if (!readPrm(data, prm)) return false;
      convertFxReset(out, prm);
      return true;
    case CMD_GET_PRM_WITH_REQID:
      if (!readPrm(data, prm)) return false;
      convertGetPrmWithReqID(out, prm);
      return true;
    case CMD_GET_PORT_STATUS:
      convertGetPortStatus(out);
      return true;
    case CMD_ACTIVE_SENSE:
      convertSendActiveSense(out, size);
      return true;
    case CMD_REQUEST_ALL_DATA_WITH_REQID:
      // As with the two commands below, size is the request id and data is ignored.
      convertRequestDataWithReqID(out, BULK_CHUNK_ALL, size);
      return true;
    case CMD_REQUEST_SCENE_DATA_WITH_REQID:
      convertRequestDataWithReqID(out, BULK_CHUNK_SCENE, size);
      return true;
    case CMD_REQUEST_CHUNK2_DATA_WITH_REQID:
      convertRequestDataWithReqID(out, BULK_CHUNK_CHUNK2, size);
      return true;
    case CMD_SAVE_CONFIG:
      if (!readPrm(data, prm)) return false;
      convertSaveConfig(out, prm);
      return true;
    case CMD_DISCARD_CONFIG:
      if (!readPrm(data, prm)) return false;
      convertDiscardConfig(out, prm);
      return true;
    case CMD_FACTORY_RESET:
      convertFactoryReset(out);
      return true;
    case CMD_CHECK_DIRTY:
      if (!readPrm(data, prm)) return false;
      convertCheckDirty(out, prm);
      return true;
    case CMD_GET_HDMI_INFO:
      convertHdmiInfo(out);
      return true;
    case CMD_MODEL_ID_REQUEST:
      convertSendModelIDRequest(out);
      return true;
    default:
      // The bulk data commands end up here too, which is what passes them on to BulkDump.
      return false;
  }
}

void ParameterChange::convertSetPrm(Bytes& out, const PRM_INFO& prm) {
  append(out, header_parameterChange);
  // Any nonzero flags value selects sub-code 03, but the value itself is not sent. The index is
  // not sent either.
  append(out, {kCategoryMemory, uint8_t(prm.flags != 0 ? 0x03 : 0x01)});
  translateUint16(prm.id, out);
  translateUint16(prm.ch, out);
  // All 32 bits fit in the five groups, so the sign survives: -1 goes out as 0F 7F 7F 7F 7F.
  translateUint32(uint32_t(prm.value), out);
  out.push_back(kSysExEnd);
}

void ParameterChange::convertStore(Bytes& out, uint8_t slot) {
  append(out, header_parameterChangeRequest);
  // The three bytes before the F7 are a number in groups, so slot 1 gives the same message as
  // convertSaveConfig with value 1.
  append(out, {kCategoryFunction, 0x02, 0x01, 0x00, 0x00, slot, kSysExEnd});
}

void ParameterChange::convertRequestData(Bytes& out, BULK_CHUNK_ID chunk) {
  append(out, header_bulkDumpRequest);
  append(out, {kBulkFixed, kBulkFormPlain});
  // The chunk id takes five groups: BULK_CHUNK_ALL goes out as 00 00 00 00 03.
  translateUint32(chunk, out);
  out.push_back(kSysExEnd);
}

void ParameterChange::convertStartMeter(Bytes& out, uint8_t startOrStop) {
  append(out, header_parameterChangeRequest);
  append(out, {kCategoryStatus, 0x03, 0x32, startOrStop, kSysExEnd});
}

void ParameterChange::convertGetVersion(Bytes& out) {
  append(out, header_parameterChangeRequest);
  // The 02 is the address byte that decodeVersion in ParameterChangeSystem looks for in the reply.
  append(out, {kCategorySystem, 0x70, 0x02, kSysExEnd});
}

void ParameterChange::convertGetPrm(Bytes& out, const PRM_INFO& prm) {
  append(out, header_parameterChangeRequest);
  // The sub-code is 01 whatever the flags say; only the request-id form can ask for the flagged
  // kind.
  append(out, {kCategoryMemory, 0x01});
  translateUint16(prm.id, out);
  translateUint16(prm.ch, out);
  out.push_back(kSysExEnd);
}

void ParameterChange::convertSendVersion(Bytes& out, const uint8_t* text, int length) {
  append(out, header_parameterChange);
  append(out, {kCategorySystem, 0x01});
  // A line feed travels as 00, and decodeVersion turns 00 into a space, so a line break does not
  // survive a round trip. No terminator is added; the F7 ends the text.
  for (int i = 0; i < length; ++i) out.push_back(text[i] == '\n' ? 0x00 : dataByte(text[i]));
  out.push_back(kSysExEnd);
}

void ParameterChange::convertSetMonitorMatrixCtrlMode(Bytes& out, int mode) {
  append(out, header_parameterChange);
  append(out, {kCategoryFunction, 0x09, 0x01, dataByte(mode), kSysExEnd});
}

void ParameterChange::convertFxAssign(Bytes& out, const PRM_INFO& prm) {
  append(out, header_parameterChange);
  // The item id has a single byte here, so 130 would go out as 2. The channel keeps its three
  // groups, which lets 0xFFFF through as 03 7F 7F.
  append(out, {kCategoryFunction, 0x08, 0x01, dataByte(prm.id)});
  translateUint16(prm.ch, out);
  append(out, {dataByte(prm.index), dataByte(prm.value), dataByte(prm.flags), kSysExEnd});
}

void ParameterChange::convertFxReset(Bytes& out, const PRM_INFO& prm) {
  append(out, header_parameterChange);
  append(out, {kCategoryFunction, 0x08, 0x02, dataByte(prm.id)});
  translateUint16(prm.ch, out);
  append(out, {dataByte(prm.index), kSysExEnd});
}

void ParameterChange::convertGetPrmWithReqID(Bytes& out, const PRM_INFO& prm) {
  append(out, header_parameterChangeRequest);
  // The index holds the request id, of which seven bits are sent: 200 would come back as 72. Ids
  // must stay within 0 to 127 for a caller to match replies. Sub-codes 04 and 05 are also those of
  // the replies.
  append(out, {kCategoryMemory, uint8_t(prm.flags != 0 ? 0x05 : 0x04), dataByte(prm.index)});
  translateUint16(prm.id, out);
  translateUint16(prm.ch, out);
  out.push_back(kSysExEnd);
}

void ParameterChange::convertGetPortStatus(Bytes& out) {
  append(out, header_parameterChangeRequest);
  append(out, {kCategorySystem, 0x03, kSysExEnd});
}

void ParameterChange::convertSendActiveSense(Bytes& out, int value) {
  append(out, header_parameterChange);
  append(out, {kCategorySystem, 0x04, dataByte(value), kSysExEnd});
}

void ParameterChange::convertRequestDataWithReqID(Bytes& out, BULK_CHUNK_ID chunk, int requestId) {
  append(out, header_bulkDumpRequest);
  // The same limit of 0 to 127 applies to this request id. It stands before the chunk id, where
  // BulkDump also reads it in the reply.
  append(out, {kBulkFixed, kBulkFormWithRequestId, dataByte(requestId)});
  translateUint32(chunk, out);
  out.push_back(kSysExEnd);
}

void ParameterChange::convertSaveConfig(Bytes& out, const PRM_INFO& prm) {
  appendConfigRequest(out, 0x01, prm);
}

void ParameterChange::convertDiscardConfig(Bytes& out, const PRM_INFO& prm) {
  appendConfigRequest(out, 0x04, prm);
}

void ParameterChange::convertFactoryReset(Bytes& out) {
  append(out, header_parameterChangeRequest);
  // Unlike save and discard, this request carries no number.
  append(out, {kCategoryFunction, 0x02, 0x05, kSysExEnd});
}

void ParameterChange::convertCheckDirty(Bytes& out, const PRM_INFO& prm) {
  // ParameterChangeFunction has no case for sub-code 06, so a reply that used it would be refused.
  appendConfigRequest(out, 0x06, prm);
}

void ParameterChange::convertHdmiInfo(Bytes& out) {
  append(out, header_parameterChangeRequest);
  append(out, {kCategoryStatus, 0x05, kSysExEnd});
}

void ParameterChange::convertSendModelIDRequest(Bytes& out) {
  append(out, header_parameterChangeRequest);
  append(out, {kCategorySystem, 0x05, kSysExEnd});
}

}  // namespace mixer_protocol

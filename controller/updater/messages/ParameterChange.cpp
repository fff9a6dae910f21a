/*
 * Sends the update's request and change messages and picks out the replies that carry those
 * statuses. Going out, convertToSysEx looks the command up in a table and joins code bytes and
 * payload; the request or change path then picks the header, and the shared send adds address and
 * F7, with no count or checksum. Coming in, convertFromSysEx checks the header, maps the code byte
 * to a command id and notifies the engine.
 */
#include "ParameterChange.h"

#include "ICommandEngine.h"
#include "SysExFunctions.h"
#include "UpdaterProtocol.h"
#include "UpdaterReply.h"

namespace {

using namespace UpdaterCommand;

struct RequestMessage {
  int id;
  bool change;  // a change message, else a request
  std::vector<uint8_t> code;
  bool takesPayload;
};

// Built on the first call and then shared. Entry and exit of the update mode share code 0x0A and
// differ in the second byte.
const std::vector<RequestMessage>& requestMessages() {
  static const std::vector<RequestMessage> messages{
      {VersionNumber, false, {0x02}, false},
      {UpdateModeEntry, false, {0x0A, 0x01}, false},
      {ModelName, false, {0x01}, false},
      {UpdateAreaSetting, false, {0x03}, true},
      {SectorEraseAndUpdate, false, {0x07}, true},
      {AllChecksumVerify, true, {0x08}, true},
      {UpdateModeExit, false, {0x0A, 0x02}, false},
      {SectorErase, false, {0x05}, true},
      {SectorUpdate, false, {0x06}, true},
  };
  return messages;
}

// The code byte at offset 7 must exist before convertFromSysEx reads it, hence eight bytes.
constexpr int kMinimumReplyLength = 8;
constexpr int kReplyCodeOffset = 7;

}  // namespace

ParameterChange::ParameterChange(ICommandEngine* owner) : owner_(owner) {}

bool ParameterChange::convertToSysEx(int id, const std::vector<uint8_t>* payload) {
  for (const RequestMessage& message : requestMessages()) {
    if (message.id != id) continue;
    std::vector<uint8_t> bytes = message.code;
    // A payload given for a command that takes none is ignored: VersionNumber sends just 02 after
    // the address.
    if (message.takesPayload && payload != nullptr) {
      bytes.insert(bytes.end(), payload->begin(), payload->end());
    }
    if (message.change) {
      convertPrmData(bytes);
    } else {
      convertRequestData(bytes);
    }
    break;
  }
  return true;
}

bool ParameterChange::convertRequestData(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> message;
  setRequestHeader(message);
  return send(std::move(message), payload);
}

bool ParameterChange::convertPrmData(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> message;
  setHeader(message);
  return send(std::move(message), payload);
}

bool ParameterChange::send(std::vector<uint8_t> message, const std::vector<uint8_t>& payload) {
  if (payload.empty() || owner_ == nullptr) return false;
  setAddress(message);
  message.insert(message.end(), payload.begin(), payload.end());
  message.push_back(UpdaterProtocol::kSysExEnd);
  return owner_->output(message);
}

bool ParameterChange::checkHeader(const uint8_t* message, int length, bool* isRequest) {
  if (message == nullptr || length < kMinimumReplyLength) return false;
  // The low four bits of the status are ignored: 0x13 counts as 0x10, a change.
  const uint8_t kind = message[2] & 0xF0;
  if (kind != UpdaterProtocol::kStatusChange && kind != UpdaterProtocol::kStatusRequest) {
    return false;
  }
  // All three address bytes: the mixer's other messages (meters among them)
  // share the first one.
  if (message[3] != UpdaterProtocol::kModelByte || message[4] != UpdaterProtocol::kAddress[0] ||
      message[5] != UpdaterProtocol::kAddress[1] || message[6] != UpdaterProtocol::kAddress[2]) {
    return false;
  }
  if (isRequest != nullptr) *isRequest = kind == UpdaterProtocol::kStatusRequest;
  return true;
}

bool ParameterChange::convertFromSysEx(const uint8_t* message, int length) {
  if (!checkHeader(message, length, nullptr) || owner_ == nullptr) return false;
  const int id = UpdaterReply::commandForCode(false, message[kReplyCodeOffset]);
  // Id 0 marks a code that no reply layout has, so the engine hears nothing of it.
  if (id == 0) return false;
  owner_->notify(id, message, uint32_t(length));
  return true;
}

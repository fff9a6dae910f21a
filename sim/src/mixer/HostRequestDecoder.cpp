/*
 * Turns one whole system-exclusive message into a HostRequest, or into nullopt when a check fails.
 * decode checks the frame, the maker and the model group, then branches on the high half of the
 * third byte: changes and requests pass through parameterMessage to a function for their category,
 * while dump requests and bulk dumps have parsers of their own. Nothing is remembered between
 * messages. readGroups moves the position it is given, so fields must be read in the order they
 * are sent.
 */
#include "HostRequestDecoder.h"

#include "ModelBytes.h"
#include "SevenBitCoding.h"

namespace sim::mixer {

namespace {

HostRequest make(HostRequestKind kind) {
  HostRequest request;
  request.kind = kind;
  return request;
}

// Reads id(3) and ch(3) from position on.
bool readAddress(std::span<const uint8_t> body, size_t& position, HostRequest& request) {
  // Three seven-bit groups can carry up to 2097151, so anything above 0xFFFF is refused rather
  // than cut. The request is written only once both numbers are good.
  const auto id = readGroups(body, position, 3);
  const auto channel = readGroups(body, position, 3);
  if (!id || !channel || *id > 0xFFFF || *channel > 0xFFFF) return false;
  request.id = uint16_t(*id);
  request.channel = uint16_t(*channel);
  return true;
}

// A 16-bit number in three groups that fills the rest of the body.
std::optional<uint32_t> trailingNumber(std::span<const uint8_t> body, size_t position) {
  // The exact length refuses both short and overlong bodies: with position 2 the body must be five
  // bytes.
  if (body.size() != position + 3) return std::nullopt;
  return readGroups(body, position, 3);
}

}  // namespace

std::optional<HostRequest> HostRequestDecoder::decode(std::span<const uint8_t> message) const {
  // Six bytes are F0, maker, status, group, one more byte and F7, which makes the reads up to
  // message[4] below valid.
  if (message.size() < 6 || message.front() != 0xF0 || message.back() != 0xF7) return std::nullopt;
  if (message[1] != makerId_ || message[3] != kModelGroup) return std::nullopt;
  // The low half is ignored, so 0x10 and 0x1F decode alike.
  const uint8_t status = message[2] >> 4;
  switch (status) {
    case 0x1:
    case 0x3:
      // The seventh byte is needed so that message[5] is a category and not the closing F7. The
      // body starts after it and leaves out the F7; at exactly seven bytes it is empty.
      if (message.size() < 7 || message[4] != kModelByte) return std::nullopt;
      return parameterMessage(status == 0x3, message[5], message.subspan(6, message.size() - 7));
    case 0x2:
      if (message[4] != kModelByte) return std::nullopt;
      return dumpRequest(message.subspan(5, message.size() - 6));
    case 0x0:
    case 0x4:
      // Gets the whole message, since its model byte comes after a count of varying length and its
      // checksum sits just before the F7.
      return bulkDump(status == 0x4, message);
    default:
      return std::nullopt;
  }
}

std::optional<HostRequest> HostRequestDecoder::parameterMessage(bool request, uint8_t category,
                                                                std::span<const uint8_t> body) {
  // The functions below read body[0] without checking, so an empty body must stop here.
  if (body.empty()) return std::nullopt;
  switch (category) {
    case 0x00:
      return systemMessage(request, body);
    case 0x01:
      return memoryMessage(request, body);
    case 0x02:
      return statusMessage(request, body);
    case 0x03:
      return functionMessage(request, body);
    default:
      return std::nullopt;
  }
}

std::optional<HostRequest> HostRequestDecoder::systemMessage(bool request,
                                                             std::span<const uint8_t> body) {
  const uint8_t sub = body[0];
  if (request) {
    if (sub == 0x70 && body.size() == 2 && body[1] == 0x02) {
      return make(HostRequestKind::GetVersion);
    }
    if (sub == 0x03 && body.size() == 1) return make(HostRequestKind::GetPortStatus);
    if (sub == 0x05 && body.size() == 1) return make(HostRequestKind::ModelIdRequest);
    return std::nullopt;
  }
  if (sub == 0x04 && body.size() == 2) {
    HostRequest sense = make(HostRequestKind::ActiveSense);
    sense.number = body[1];
    return sense;
  }
  // The text may have any length; a body of just 01 gives empty data.
  if (sub == 0x01) {
    HostRequest version = make(HostRequestKind::SendVersion);
    version.data.assign(body.begin() + 1, body.end());
    return version;
  }
  return std::nullopt;
}

std::optional<HostRequest> HostRequestDecoder::memoryMessage(bool request,
                                                             std::span<const uint8_t> body) {
  const uint8_t sub = body[0];
  size_t position = 1;
  // Twelve bytes are the sub code, three for the id, three for the channel and five for the value.
  if (!request && (sub == 0x01 || sub == 0x03) && body.size() == 12) {
    HostRequest set = make(HostRequestKind::SetParameter);
    set.flagged = sub == 0x03;
    if (!readAddress(body, position, set)) return std::nullopt;
    const auto value = readGroups(body, position, 5);
    if (!value) return std::nullopt;
    // Negative values arrive as their 32-bit pattern: 0xFFFFFFFF becomes −1.
    set.value = int32_t(*value);
    return set;
  }
  if (request && sub == 0x01 && body.size() == 7) {
    HostRequest get = make(HostRequestKind::GetParameter);
    if (!readAddress(body, position, get)) return std::nullopt;
    return get;
  }
  // One byte longer than the plain get, for the request id at body[1]; the address therefore
  // starts at 2.
  if (request && (sub == 0x04 || sub == 0x05) && body.size() == 8 && body[1] < 0x80) {
    HostRequest get = make(HostRequestKind::GetParameterWithId);
    get.flagged = sub == 0x05;
    get.requestId = body[1];
    position = 2;
    if (!readAddress(body, position, get)) return std::nullopt;
    return get;
  }
  return std::nullopt;
}

std::optional<HostRequest> HostRequestDecoder::statusMessage(bool request,
                                                             std::span<const uint8_t> body) {
  // This category has no changes, only requests.
  if (!request) return std::nullopt;
  if (body.size() == 3 && body[0] == 0x03 && body[1] == 0x32) {
    if (body[2] == 0x7F) return make(HostRequestKind::MeterStart);
    if (body[2] == 0x00) return make(HostRequestKind::MeterStop);
    return std::nullopt;
  }
  if (body.size() == 1 && body[0] == 0x05) return make(HostRequestKind::GetHdmiInfo);
  return std::nullopt;
}

std::optional<HostRequest> HostRequestDecoder::functionMessage(bool request,
                                                               std::span<const uint8_t> body) {
  if (request) {
    if (body.size() < 2 || body[0] != 0x02) return std::nullopt;
    HostRequestKind kind;
    // Save, discard and check-dirty go on to read a number after the switch; factory reset takes
    // none, so it returns from its case and must be exactly two bytes.
    switch (body[1]) {
      case 0x01:
        kind = HostRequestKind::SaveConfig;
        break;
      case 0x04:
        kind = HostRequestKind::DiscardConfig;
        break;
      case 0x05:
        return body.size() == 2 ? std::optional(make(HostRequestKind::FactoryReset)) : std::nullopt;
      case 0x06:
        kind = HostRequestKind::CheckDirty;
        break;
      default:
        return std::nullopt;
    }
    const auto number = trailingNumber(body, 2);
    if (!number) return std::nullopt;
    HostRequest config = make(kind);
    config.number = *number;
    return config;
  }
  if (body.size() == 3 && body[0] == 0x09 && body[1] == 0x01) {
    HostRequest mode = make(HostRequestKind::MonitorMatrixMode);
    mode.number = body[2];
    return mode;
  }
  // FX assign: 08 01 id ch(3) index value flags; FX reset: 08 02 id ch(3) index.
  if (body.size() >= 2 && body[0] == 0x08) {
    // These two are recognised by code and length, and only the kind is reported; the other fields
    // keep their defaults.
    if (body[1] == 0x01 && body.size() == 9) return make(HostRequestKind::FxAssign);
    if (body[1] == 0x02 && body.size() == 7) return make(HostRequestKind::FxReset);
  }
  return std::nullopt;
}

// Two forms are accepted: 01 01 and five chunk groups, seven bytes, or 01 02, a request id and
// five chunk groups, eight bytes.
std::optional<HostRequest> HostRequestDecoder::dumpRequest(std::span<const uint8_t> body) {
  if (body.size() < 2 || body[0] != 0x01) return std::nullopt;
  HostRequest request = make(HostRequestKind::DumpRequest);
  size_t position = 2;
  if (body[1] == 0x02) {
    if (body.size() != 8 || body[2] >= 0x80) return std::nullopt;
    request.requestId = body[2];
    position = 3;
  } else if (body[1] != 0x01 || body.size() != 7) {
    return std::nullopt;
  }
  const auto chunk = readGroups(body, position, 5);
  if (!chunk) return std::nullopt;
  request.chunkId = *chunk;
  return request;
}

std::optional<HostRequest> HostRequestDecoder::bulkDump(bool large,
                                                        std::span<const uint8_t> message) {
  // Two groups count up to 16383 bytes; the large form uses five.
  const int countGroups = large ? 5 : 2;
  size_t position = 4;
  const auto count = readGroups(message, position, countGroups);
  // The count covers the fixed 01 through the last data byte; then the
  // checksum and F7 close the message.
  if (!count || position >= message.size() || message[position] != kModelByte) return std::nullopt;
  // After the count, position is 6 in the small form and 9 in the large one, so the counted bytes
  // start at 7 or 10.
  const size_t countedStart = position + 1;
  // The length is tested first because the unsigned subtraction would wrap on a short message. A
  // small dump of 20 bytes must count 20 − 7 − 2 = 11.
  if (message.size() < countedStart + 2 || *count != message.size() - countedStart - 2) {
    return std::nullopt;
  }
  const auto counted = message.subspan(countedStart, *count);
  // The sum runs over the counted bytes alone, not the header, the count or the model byte.
  if (bulkChecksum(counted) != message[message.size() - 2]) return std::nullopt;
  if (counted.size() < 2 || counted[0] != 0x01) return std::nullopt;
  HostRequest dump = make(HostRequestKind::BulkDump);
  // From here position indexes counted, no longer message.
  position = 2;
  if (counted[1] == 0x02) {
    if (counted.size() < 3) return std::nullopt;
    dump.requestId = counted[2];
    position = 3;
  } else if (counted[1] != 0x01) {
    return std::nullopt;
  }
  const auto chunk = readGroups(counted, position, 5);
  if (!chunk) return std::nullopt;
  dump.chunkId = *chunk;
  // What follows the chunk id is packed data. It starts at 7 without a request id and at 8 with
  // one, so the 11 counted bytes above hold four packed bytes in the form without an id.
  dump.data = unpackBulk(counted.subspan(position));
  return dump;
}

}  // namespace sim::mixer

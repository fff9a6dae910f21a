#pragma once
// Replies of the mixer in the forms of the firmware-update protocol.
#include <cstdint>
#include <vector>

#include "UpdaterProtocol.h"

namespace updatertest {

using Bytes = std::vector<uint8_t>;

inline Bytes concat(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// F0, maker id, status, 3E, 14 00 70, code, body, F7.
inline Bytes reply(uint8_t status, uint8_t code, const Bytes& body) {
  Bytes message{0xF0, UpdaterProtocol::kMakerId, status, 0x3E, 0x14, 0x00, 0x70, code};
  message = concat(message, body);
  message.push_back(0xF7);
  return message;
}

// The bulk reply with count bytes (status 0n: code at 9) or without (2n: code at 7).
inline Bytes bulkReply(bool withCount, uint8_t code, const Bytes& body) {
  if (!withCount) return reply(0x20, code, body);
  const int count = int(body.size()) + 3;
  Bytes message{0xF0,
                UpdaterProtocol::kMakerId,
                0x00,
                0x3E,
                uint8_t(count >> 7),
                uint8_t(count & 0x7F),
                0x14,
                0x00,
                0x70,
                code};
  message = concat(message, body);
  message.push_back(0xF7);
  return message;
}

inline Bytes text(const char* value, size_t width) {
  Bytes field(width, 0);
  for (size_t i = 0; i < width && value[i] != 0; ++i) field[i] = uint8_t(value[i]);
  return field;
}

// Example replies of every form, for the decode tests and the fuzz seeds.
inline std::vector<Bytes> exampleReplies() {
  return {
      reply(0x10, 0x01, concat({0x00}, text("QK20", 16))),
      reply(0x10, 0x02, concat(concat({0x00}, text("MAIN", 8)), text("V1.50.6", 8))),
      reply(0x10, 0x03, {0x00, 0x00, 0x00, 0x10}),
      reply(0x10, 0x04, {0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x01, 0x25}),
      reply(0x10, 0x05, {0x00, 0x00, 0x00, 0x10}),
      reply(0x10, 0x06, {0x01, 0x00, 0x00, 0x10}),
      reply(0x30, 0x07, {0x00, 0x00, 0x00, 0x10}),
      reply(0x10, 0x09, {0x00}),
      reply(0x10, 0x0A, {0x01, 0x00}),
      bulkReply(true, 0x02, {0x00, 0x00, 0x00}),
      bulkReply(false, 0x04, {0x00, 0x00, 0x00}),
      bulkReply(true, 0x06, {0x00, 0x00, 0x02, 0x2C}),
  };
}

}  // namespace updatertest

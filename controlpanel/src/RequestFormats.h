#pragma once
// The byte templates of the settings protocol's 14-byte universal
// system-exclusive messages: get and set requests, and replies.

#include <cstdint>

#include "ERequest.h"

// Two letters per item, in ERequest order.
inline constexpr char RequestModeData[] = "PMALLMUTSRCS";

struct _REQUEST_HEADER_FORMAT {
  uint8_t bytes[12];
};

// 0xAA marks the bytes filled per message: byte 4 and the item letters.
inline constexpr _REQUEST_HEADER_FORMAT gRequestHeaderFormat = {
    {0xF0, 0x7E, 0x30, 0x07, 0xAA, 0x10, 0x42, 0x49, 0x4E, 0x20, 0xAA, 0xAA}};
inline constexpr _REQUEST_HEADER_FORMAT gReplyHeaderFormat = {
    {0xF0, 0x7E, 0x10, 0x07, 0xAA, 0x30, 0x42, 0x49, 0x4E, 0x20, 0xAA, 0xAA}};

inline constexpr uint32_t kRequestLength = 14;
// Byte 4 of every request, and of every reply.
inline constexpr uint8_t kRequestByte4 = 0x03;
inline constexpr uint8_t kReplyByte4 = 0x02;

struct RequestMessage {
  uint8_t bytes[kRequestLength];
};

// The request header followed by the closing bytes of a get or a set.
constexpr RequestMessage MakeDataFormat(uint8_t byte12) {
  RequestMessage message{};
  for (int i = 0; i < 12; ++i) message.bytes[i] = gRequestHeaderFormat.bytes[i];
  message.bytes[12] = byte12;
  message.bytes[13] = 0xF7;
  return message;
}

inline constexpr RequestMessage gGetDataFormat = MakeDataFormat(0x53);
inline constexpr RequestMessage gSetDataFormat = MakeDataFormat(0x30);

// Fills byte 4 and the item's two letters of a header (or of a message,
// whose first 12 bytes are one).
constexpr void SetRequestData(uint8_t* header, uint8_t byte4, ERequest request) {
  header[4] = byte4;
  header[10] = static_cast<uint8_t>(RequestModeData[2 * request]);
  header[11] = static_cast<uint8_t>(RequestModeData[2 * request + 1]);
}

/*
 * Assembles complete outgoing messages as byte vectors. Most start from a shared six-byte opening,
 * append a sub-code and their values split into seven-bit groups, and finish with the end byte F7.
 * Bulk dumps build their own opening, because a byte count has to stand before the model byte. The
 * encoder holds just the maker id and the checksum switch, so calls do not affect one another.
 */
#include "MixerReplyEncoder.h"

#include "ModelBytes.h"

namespace sim::mixer {

namespace {

// The first count that two seven-bit groups cannot hold; they reach 16383.
constexpr uint32_t kLargeCount = 0x4000;

}  // namespace

Bytes MixerReplyEncoder::change(uint8_t category) const {
  return {0xF0, makerId_, 0x10, kModelGroup, kModelByte, category};
}

// Three groups hold 21 bits, enough for a 16-bit id or channel. Five hold 35, so a negative value
// fits as its full 32-bit two's complement.
Bytes MixerReplyEncoder::parameter(uint16_t id, uint16_t channel, int32_t value,
                                   bool flagged) const {
  Bytes message = change(0x01);
  message.push_back(flagged ? 0x03 : 0x01);
  appendGroups(message, id, 3);
  appendGroups(message, channel, 3);
  appendGroups(message, uint32_t(value), 5);
  close(message);
  return message;
}

Bytes MixerReplyEncoder::parameterWithRequestId(uint8_t requestId, uint16_t id, uint16_t channel,
                                                int32_t value, bool flagged) const {
  Bytes message = change(0x01);
  message.push_back(flagged ? 0x05 : 0x04);
  message.push_back(requestId & 0x7F);
  appendGroups(message, id, 3);
  appendGroups(message, channel, 3);
  appendGroups(message, uint32_t(value), 5);
  close(message);
  return message;
}

// The counted part is built first because both the count and the checksum are taken over it: the
// two leading codes, the optional request id, the chunk id and the packed data. The model byte and
// the checksum itself stay outside.
Bytes MixerReplyEncoder::bulkDump(uint32_t chunkId, std::span<const uint8_t> data,
                                  std::optional<uint8_t> requestId) const {
  Bytes counted = {0x01, uint8_t(requestId ? 0x02 : 0x01)};
  if (requestId) counted.push_back(*requestId & 0x7F);
  appendGroups(counted, chunkId, 5);
  const Bytes packed = packBulk(data);
  counted.insert(counted.end(), packed.begin(), packed.end());

  const uint32_t count = uint32_t(counted.size());
  // Without a request id the count is 7 plus the packed length, so 16377 packed bytes are the
  // first to need the large form.
  const bool large = count >= kLargeCount;
  Bytes message = {0xF0, makerId_, uint8_t(large ? 0x40 : 0x00), kModelGroup};
  appendGroups(message, count, large ? 5 : 2);
  message.push_back(kModelByte);
  message.insert(message.end(), counted.begin(), counted.end());
  uint8_t checksum = bulkChecksum(counted);
  // The mask wraps 7F to 00, so the altered checksum is still a valid data byte.
  if (corruptChecksum_) checksum = (checksum + 1) & 0x7F;
  message.push_back(checksum);
  close(message);
  return message;
}

Bytes MixerReplyEncoder::version(std::string_view text) const {
  Bytes message = change(0x00);
  message.insert(message.end(), {0x70, 0x02, 0x00});
  // No length is sent; the text runs up to F7, so each character must stay below 80.
  for (char c : text) message.push_back(uint8_t(c) & 0x7F);
  close(message);
  return message;
}

Bytes MixerReplyEncoder::modelId(uint8_t id) const {
  Bytes message = change(0x00);
  message.push_back(0x05);
  message.push_back(id & 0x7F);
  close(message);
  return message;
}

Bytes MixerReplyEncoder::portStatus(const std::array<std::vector<uint8_t>, 4>& lists) const {
  Bytes message = change(0x00);
  message.push_back(0x03);
  for (const std::vector<uint8_t>& list : lists) {
    // The length goes before the entries, so an empty list still takes its place as a zero count.
    appendGroups(message, uint32_t(list.size()), 2);
    for (uint8_t entry : list) message.push_back(entry & 0x7F);
  }
  close(message);
  return message;
}

template <typename Value>
Bytes MixerReplyEncoder::meters(uint8_t sub, std::span<const Value> values) const {
  Bytes message = change(0x02);
  message.push_back(sub);
  // Each value in 14 bits, two groups; a negative dB value as its two's complement.
  for (Value value : values) appendGroups(message, uint16_t(value) & 0x3FFF, 2);
  close(message);
  return message;
}

Bytes MixerReplyEncoder::meterLevels(std::span<const uint16_t> levels) const {
  return meters(0x02, levels);
}

Bytes MixerReplyEncoder::meterDb(std::span<const int16_t> values) const {
  return meters(0x03, values);
}

Bytes MixerReplyEncoder::hdmiInfo(std::span<const uint8_t> bytes) const {
  Bytes message = change(0x02);
  message.push_back(0x05);
  for (uint8_t byte : bytes) message.push_back(byte & 0x7F);
  close(message);
  return message;
}

Bytes MixerReplyEncoder::configResult(uint8_t sub, uint32_t result) const {
  Bytes message = change(0x03);
  message.push_back(0x02);
  message.push_back(sub);
  // Three groups carry the low 21 bits of the result.
  appendGroups(message, result, 3);
  close(message);
  return message;
}

Bytes MixerReplyEncoder::factoryReset() const {
  Bytes message = change(0x03);
  message.insert(message.end(), {0x02, 0x05});
  close(message);
  return message;
}

}  // namespace sim::mixer

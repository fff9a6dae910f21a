/*
 * Converts bulk dump messages in both directions. Receiving walks the bytes from the status on:
 * count, model byte, form, optional request id, chunk id, packed data, checksum; the output record
 * is written only once every check has passed. Sending maps a command to a chunk id, packs the
 * data and appends a whole message in the plain form. On both sides the count and the checksum
 * cover the same run, from the fixed 01 through the last packed byte.
 */
#include "ModelProtocol/BulkDump.h"

#include <cstdlib>
#include <iterator>

#include "ModelProtocol/ProtocolConstants.h"
#include "ModelProtocol/SysExEncoding.h"

namespace mixer_protocol {

namespace {

using Bytes = std::vector<uint8_t>;

// False means the command carries no chunk, which makes convertToSysEx refuse it. A new bulk
// command needs a case here.
bool chunkOfCommand(uint16_t command, BULK_CHUNK_ID& chunk) {
  switch (command) {
    case CMD_SCENE_DATA:
      chunk = BULK_CHUNK_SCENE;
      return true;
    case CMD_CHUNK2_DATA:
      chunk = BULK_CHUNK_CHUNK2;
      return true;
    case CMD_PRESET_VOICE_DATA_1:
      chunk = BULK_CHUNK_PRESET_VOICE_1;
      return true;
    case CMD_PRESET_VOICE_DATA_2:
      chunk = BULK_CHUNK_PRESET_VOICE_2;
      return true;
    case CMD_GAME_EFFECT_DATA_1:
      chunk = BULK_CHUNK_GAME_EFFECT_1;
      return true;
    case CMD_GAME_EFFECT_DATA_2:
      chunk = BULK_CHUNK_GAME_EFFECT_2;
      return true;
    case CMD_GAME_EFFECT_DATA_3:
      chunk = BULK_CHUNK_GAME_EFFECT_3;
      return true;
    case CMD_MONITOR_EQ_DATA:
      chunk = BULK_CHUNK_MONITOR_EQ;
      return true;
    case CMD_MIC_EQ_DATA:
      chunk = BULK_CHUNK_MIC_EQ;
      return true;
    default:
      return false;
  }
}

// The reply type of a received chunk, by form.
bool replyOfChunk(uint32_t chunk, bool withRequestId, uint32_t& type) {
  // Only these three chunks have a reply type. The EQ, game effect and preset voice chunks can be
  // sent, but a received dump of one is refused.
  switch (chunk) {
    case BULK_CHUNK_SCENE:
      type = withRequestId ? RCV_SCENE_DATA_WITH_REQID : RCV_SCENE_DATA;
      return true;
    case BULK_CHUNK_CHUNK2:
      type = withRequestId ? RCV_CHUNK2_DATA_WITH_REQID : RCV_CHUNK2_DATA;
      return true;
    case BULK_CHUNK_ALL:
      type = withRequestId ? RCV_ALL_DATA_WITH_REQID : RCV_ALL_DATA;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool BulkDump::convertFormSysEx(CommandData& out, const uint8_t* rest, int length) {
  if (rest == nullptr || length < 2) return false;
  // Only the high four bits select the message kind; the low four are not looked at.
  const uint8_t status = rest[0] >> 4;
  int countGroups = 0;
  if (status == kStatusBulkDump) {
    countGroups = kBulkCountGroupsSmall;
  } else if (status == kStatusBulkDumpLarge) {
    countGroups = kBulkCountGroupsLarge;
  } else {
    return false;
  }
  if (rest[1] != kModelGroup) return false;

  const uint8_t* position = rest + 2;
  int remaining = length - 2;
  if (remaining <= countGroups) return false;
  // Five groups hold 35 bits: kept at full width, never wrapped.
  uint64_t count = 0;
  // The groups are joined without a mask, so the bytes must already be below 0x80. For example 01
  // 08 gives (1 << 7) | 8 = 136.
  for (int i = 0; i < countGroups; ++i) count = (count << SHIFT_BIT) | position[i];
  position += countGroups;
  remaining -= countGroups;

  if (remaining < 3 || position[0] != kModelByte || position[1] != kBulkFixed) return false;
  const uint8_t* counted = position + 1;  // the fixed 01: where count and checksum begin
  const uint8_t form = position[2];
  if (form != kBulkFormPlain && form != kBulkFormWithRequestId) return false;
  const bool withRequestId = form == kBulkFormWithRequestId;
  position += 3;
  remaining -= 3;
  uint16_t requestId = 0;
  if (withRequestId) {
    if (remaining < 1) return false;
    requestId = *position++;
    --remaining;
  }
  uint32_t chunk = 0;
  if (!getUint32(position, remaining, chunk)) return false;

  // The counted bytes that are not packed data; a request id adds one.
  const uint64_t fixedPart = kBulkFixedCount + (withRequestId ? 1 : 0);
  if (count < fixedPart) return false;
  const uint64_t dataLength = count - fixedPart;
  // The two extra bytes are the checksum and the F7. Demanding an exact match also keeps dataEnd,
  // and the checksum byte read there, inside the message.
  if (uint64_t(remaining) != dataLength + 2) return false;
  // Without one whole packed group the dump carries no chunk bytes.
  if (dataLength < 8) return false;

  uint32_t type = 0;
  if (!replyOfChunk(chunk, withRequestId, type)) return false;
  const uint8_t* dataEnd = position + dataLength;
  if (!testCheckSum(counted, dataEnd)) return false;

  uint8_t* data = nullptr;
  uint32_t size = 0;
  // From here the malloc'ed block belongs to the caller through out. A remainder of fewer than
  // eight packed bytes passes the checksum but is not unpacked.
  if (!convertTo8bit(position, uint32_t(dataLength), data, size, Allocator::Malloc)) return false;
  out.type = type;
  if (withRequestId) out.bulk.reqId = requestId;
  out.bulk.data = data;
  out.bulk.size = size;
  return true;
}

bool BulkDump::convertToSysEx(Bytes& out, uint16_t command, const void* data, int size) {
  BULK_CHUNK_ID chunk{};
  if (!chunkOfCommand(command, chunk) || data == nullptr || size <= 0) return false;
  return convertChunkData(out, static_cast<const uint8_t*>(data), uint32_t(size), chunk);
}

bool BulkDump::convertChunkData(Bytes& out, const uint8_t* chunk, uint32_t size,
                                BULK_CHUNK_ID chunkId) {
  uint8_t* packed = nullptr;
  uint32_t packedLength = 0;
  // A chunk of 100 bytes becomes 15 groups, so 120 packed bytes. The block is local and is freed
  // once copied into the message.
  if (!convertTo7bit(chunk, size, packed, packedLength, Allocator::Malloc)) return false;
  const uint64_t count = uint64_t(packedLength) + kBulkFixedCount;
  // The count is patched relative to this position, so bytes already in out are left alone.
  const size_t first = out.size();
  // The header comes with room for the count, which is then overwritten: two groups in the small
  // form, more in the large one.
  if (count < kBulkLargeCount) {
    out.insert(out.end(), std::begin(header_bulkDump), std::end(header_bulkDump));
    out[first + kBulkCountOffset] = uint8_t(count >> SHIFT_BIT);
    out[first + kBulkCountOffset + 1] = uint8_t(count & 0x7F);
  } else {
    out.insert(out.end(), std::begin(header_bulkDumpLarge), std::end(header_bulkDumpLarge));
    for (int i = 0; i < kBulkCountGroupsLarge; ++i) {
      const int shift = SHIFT_BIT * (kBulkCountGroupsLarge - 1 - i);
      out[first + kBulkCountOffset + i] = uint8_t((count >> shift) & 0x7F);
    }
  }
  // The checksum starts here and leaves out the header, as the receiving side expects.
  const size_t counted = out.size();
  out.push_back(kBulkFixed);
  out.push_back(kBulkFormPlain);
  translateUint32(chunkId, out);
  out.insert(out.end(), packed, packed + packedLength);
  std::free(packed);
  out.push_back(calcCheckSum(out.data() + counted, out.data() + out.size()));
  out.push_back(kSysExEnd);
  return true;
}

}  // namespace mixer_protocol

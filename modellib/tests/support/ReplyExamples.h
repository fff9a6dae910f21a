/*
 * Pairs complete byte messages with the type, parameters, values, bytes or lists that decoding
 * should yield. replyExamples builds the whole table anew on each call, and replyMessage searches
 * it by name for the raw bytes alone. The bulk entries share one payload: the dump builders wrap
 * its packed form, and unpackedChunk gives the bytes expected back. Checksums are passed in or
 * written out, not computed, so a change to kChunk or kPackedChunk means working them out again.
 */
#pragma once
// Messages a mixer sends, worked out by hand from the protocol's reply table,
// with what each decodes to.

#include <ModelProtocol/ProtocolTypes.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "CommandExamples.h"

namespace protocoltest {

// The fields after name have defaults, so an entry names just the ones its form fills. Designated
// initializers must follow the order of declaration, so moving a field can break the entries.
struct ReplyExample {
  // The key for replyMessage; the first match wins, so a duplicate name would hide the later entry
  // from it.
  const char* name;
  Bytes message = {};
  uint32_t type = 0;
  // The third member holds the element number in form 02 and the request id in forms 04 and 05;
  // the last is 4 in the flagged forms 03 and 05.
  PRM_INFO prm = {};                  // parameter forms
  std::vector<uint32_t> values = {};  // meter forms; the value forms hold one
  Bytes bytes = {};                   // HDMI bytes, version text, bulk data
  uint16_t reqId = 0;                 // bulk forms with a request id
  // One pair per byte, the low three bits first and the next four second: 13 gives {3, 2}, 7F
  // gives {7, 15}. A count of 0 gives an empty inner list.
  std::vector<std::vector<PortStatusPair>> lists = {};
};

// kChunk unpacked: two groups give fourteen bytes, the sender's padding last.
inline Bytes unpackedChunk() {
  Bytes bytes = kChunk;
  // Each packed group of eight bytes gives seven, so a shorter kChunk is filled up with zeros to 2
  // * 7 = 14.
  bytes.resize(14, 0x00);
  return bytes;
}

// kChunk as chunk c in form 02 with request id 11: count 24 (00 18), and the
// request id joins the checksum: -(0x60 + c + 1 + 1 + 0x11) & 7F.
inline Bytes chunkDumpWithRequestId(uint8_t chunkId, uint8_t checksum) {
  // The count covers the eight bytes from the 01 after 14 up to chunkId and the 16 packed ones: 8
  // + 16 = 24.
  Bytes bytes = {0xF0, M,    0x00, 0x3E, 0x00, 0x18, 0x14,   0x01,
                 0x02, 0x11, 0x00, 0x00, 0x00, 0x00, chunkId};
  bytes.insert(bytes.end(), kPackedChunk.begin(), kPackedChunk.end());
  // For chunk 1 the sum in hex is 60 + 1 + 1 + 1 + 11 = 74, and -74 & 7F = 0C, the value its entry
  // passes.
  bytes.push_back(checksum);
  bytes.push_back(0xF7);
  return bytes;
}

// The form-01 dump of chunk 3 with its count in five groups (status 40).
inline Bytes largeChunkDump() {
  // Without a request id the counted part is seven bytes, 01 01 00 00 00 00 03, and the 16 packed
  // ones: 23, or 17 in hex, which fits in the last group.
  Bytes bytes = {0xF0, M,    0x40, 0x3E, 0x00, 0x00, 0x00, 0x00, 0x17,
                 0x14, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03};
  bytes.insert(bytes.end(), kPackedChunk.begin(), kPackedChunk.end());
  // The same checksum as in the chunkDump entry for chunk 3: neither the status byte nor the width
  // of the count changes it.
  bytes.push_back(0x1C);
  bytes.push_back(0xF7);
  return bytes;
}

// Numbers travel in groups of seven bits, highest first: 06 55 is 6 * 128 + 85 = 853, and five
// groups carry 32 bits, so 0F 7F 7F 7F 7F is -1. Meter dB values are signed in 14 bits and widened
// to 16: 40 00 is 2000 in hex, has the sign bit set and becomes E000, while 3F 7F stays 1FFF.
inline std::vector<ReplyExample> replyExamples() {
  return {
      {.name = "memory 01: value",
       .message = {0xF0, M, 0x10, 0x3E, 0x14, 0x01, 0x01, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00,
                   0x00, 0x00, 0x00, 0x64, 0xF7},
       .type = RCV_PRM,
       .prm = {5, 0, 0, 100, 0}},
      {.name = "memory 01: device number 5 in the status byte",
       .message = {0xF0, M, 0x15, 0x3E, 0x14, 0x01, 0x01, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00,
                   0x00, 0x00, 0x00, 0x64, 0xF7},
       .type = RCV_PRM,
       .prm = {5, 0, 0, 100, 0}},
      {.name = "memory 01: request form decodes alike",
       .message = {0xF0, M, 0x30, 0x3E, 0x14, 0x01, 0x01, 0x00, 0x06, 0x55, 0x03, 0x7F, 0x7F, 0x01,
                   0x11, 0x51, 0x2C, 0x78, 0xF7},
       .type = RCV_PRM,
       .prm = {853, 0xFFFF, 0, 0x12345678, 0}},
      {.name = "memory 01: the echo of -1",
       .message = {0xF0, M, 0x10, 0x3E, 0x14, 0x01, 0x01, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0F,
                   0x7F, 0x7F, 0x7F, 0x7F, 0xF7},
       .type = RCV_PRM,
       .prm = {5, 0, 0, -1, 0}},
      {.name = "memory 02: element 7",
       .message = {0xF0, M,    0x10, 0x3E, 0x14, 0x01, 0x02, 0x00, 0x00, 0x05, 0x00,
                   0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x64, 0xF7},
       .type = RCV_PRM,
       .prm = {5, 1, 7, 100, 0}},
      {.name = "memory 03: flagged",
       .message = {0xF0, M, 0x10, 0x3E, 0x14, 0x01, 0x03, 0x00, 0x02, 0x55, 0x00, 0x00, 0x02, 0x00,
                   0x00, 0x00, 0x01, 0x00, 0xF7},
       .type = RCV_PRM,
       .prm = {341, 2, 0, 128, 4}},
      {.name = "memory 04: request id",
       .message = {0xF0, M,    0x10, 0x3E, 0x14, 0x01, 0x04, 0x11, 0x00, 0x02,
                   0x55, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x2A, 0xF7},
       .type = RCV_PRM_WITH_REQID,
       .prm = {341, 2, 0x11, 42, 0}},
      {.name = "memory 05: request id, flagged",
       .message = {0xF0, M,    0x30, 0x3E, 0x14, 0x01, 0x05, 0x7F, 0x00, 0x02,
                   0x55, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x2A, 0xF7},
       .type = RCV_PRM_WITH_REQID,
       .prm = {341, 2, 0x7F, 42, 4}},
      {.name = "system 03: port status",
       .message = {0xF0, M,    0x10, 0x3E, 0x14, 0x00, 0x03, 0x00, 0x02, 0x0A, 0x13,
                   0x00, 0x00, 0x00, 0x01, 0x7F, 0x00, 0x03, 0x00, 0x01, 0x08, 0xF7},
       .type = RCV_PORT_STATUS,
       .lists = {{{2, 1}, {3, 2}}, {}, {{7, 15}}, {{0, 0}, {1, 0}, {0, 1}}}},
      {.name = "system 03: a count in two groups",
       .message =
           [] {
             // The count 01 00 is 1 * 128 + 0 = 128, the smallest that needs the upper group;
             // reading the low group alone would give an empty list.
             Bytes m = {0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x03, 0x01, 0x00};
             m.insert(m.end(), 128, 0x09);
             // The other three lists are empty, each a two-byte count of 0, before the closing F7.
             m.insert(m.end(), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7});
             return m;
           }(),
       .type = RCV_PORT_STATUS,
       .lists = {std::vector<PortStatusPair>(128, PortStatusPair{1, 1}), {}, {}, {}}},
      {.name = "system 05: model id",
       .message = {0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x05, 0x2A, 0xF7},
       .type = RCV_MODEL_ID,
       .values = {0x2A}},
      {.name = "system 70: version",
       .message = {0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x70, 0x02, 0x00, 'V', '1', '.', '0', '0',
                   0xF7},
       .type = RCV_VERSION,
       .bytes = {'V', '1', '.', '0', '0'}},
      {.name = "system 70: a 00 inside the text is a space",
       .message = {0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x70, 0x02, 0x00, 'V', '1', 0x00, '0', 0xF7},
       .type = RCV_VERSION,
       .bytes = {'V', '1', ' ', '0'}},
      {.name = "system 70: other address, 00 after it",
       .message = {0xF0, M, 0x30, 0x3E, 0x14, 0x00, 0x70, 0x05, 0x00, 0x41, 0xF7},
       .type = RCV_VERSION,
       .bytes = {'A'}},
      {.name = "system 70: too short for a text",
       .message = {0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x70, 0x02, 0xF7},
       .type = RCV_VERSION},
      {.name = "status 02: meter levels",
       .message = {0xF0, M, 0x10, 0x3E, 0x14, 0x02, 0x02, 0x01, 0x00, 0x7F, 0x7F, 0xF7},
       .type = RCV_METER_LEVEL,
       .values = {128, 16383}},
      {.name = "status 02: a lone last byte is ignored",
       .message = {0xF0, M, 0x10, 0x3E, 0x14, 0x02, 0x02, 0x00, 0x05, 0x03, 0xF7},
       .type = RCV_METER_LEVEL,
       .values = {5}},
      {.name = "status 02: no pairs",
       .message = {0xF0, M, 0x10, 0x3E, 0x14, 0x02, 0x02, 0xF7},
       .type = RCV_METER_LEVEL},
      {.name = "status 03: meter dB widened from 14 bits",
       .message = {0xF0, M, 0x10, 0x3E, 0x14, 0x02, 0x03, 0x01, 0x00, 0x7F, 0x7F, 0x40, 0x00, 0x3F,
                   0x7F, 0xF7},
       .type = RCV_METER_DB,
       .values = {128, 65535, 0xE000, 0x1FFF}},
      {.name = "status 05: HDMI information",
       .message = {0xF0, M, 0x10, 0x3E, 0x14, 0x02, 0x05, 0x01, 0x00, 0x7E, 0xF7},
       .type = RCV_HDMI_INFO,
       .bytes = {0x01, 0x00, 0x7E}},
      {.name = "function 02 01: save result, 21 bits",
       .message = {0xF0, M, 0x10, 0x3E, 0x14, 0x03, 0x02, 0x01, 0x7F, 0x7F, 0x7F, 0xF7},
       .type = RCV_SAVE_CONFIG,
       .values = {0x1FFFFF}},
      {.name = "function 02 04: discard result",
       .message = {0xF0, M, 0x30, 0x3E, 0x14, 0x03, 0x02, 0x04, 0x00, 0x01, 0x02, 0xF7},
       .type = RCV_DISCARD_CONFIG,
       .values = {0x82}},
      {.name = "function 02 05: factory reset",
       .message = {0xF0, M, 0x10, 0x3E, 0x14, 0x03, 0x02, 0x05, 0xF7},
       .type = RCV_FACTORY_RESET},
      {.name = "bulk: scene",
       .message = chunkDump(1, 0x1E),
       .type = RCV_SCENE_DATA,
       .bytes = unpackedChunk()},
      {.name = "bulk: chunk 2",
       .message = chunkDump(2, 0x1D),
       .type = RCV_CHUNK2_DATA,
       .bytes = unpackedChunk()},
      {.name = "bulk: all data",
       .message = chunkDump(3, 0x1C),
       .type = RCV_ALL_DATA,
       .bytes = unpackedChunk()},
      {.name = "bulk: all data, count in five groups",
       .message = largeChunkDump(),
       .type = RCV_ALL_DATA,
       .bytes = unpackedChunk()},
      {.name = "bulk: scene with request id",
       .message = chunkDumpWithRequestId(1, 0x0C),
       .type = RCV_SCENE_DATA_WITH_REQID,
       .bytes = unpackedChunk(),
       .reqId = 0x11},
      {.name = "bulk: chunk 2 with request id",
       .message = chunkDumpWithRequestId(2, 0x0B),
       .type = RCV_CHUNK2_DATA_WITH_REQID,
       .bytes = unpackedChunk(),
       .reqId = 0x11},
      {.name = "bulk: all data with request id",
       .message = chunkDumpWithRequestId(3, 0x0A),
       .type = RCV_ALL_DATA_WITH_REQID,
       .bytes = unpackedChunk(),
       .reqId = 0x11},
  };
}

// Returns a copy, as the table is a temporary that ends with the loop. An unknown name gives an
// empty message, not an error, so a misspelt name shows only where the bytes are used.
inline Bytes replyMessage(std::string_view name) {
  for (const ReplyExample& example : replyExamples()) {
    if (name == example.name) return example.message;
  }
  return {};
}

}  // namespace protocoltest

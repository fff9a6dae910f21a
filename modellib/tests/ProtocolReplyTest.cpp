// Every message a mixer sends, as IModelProtocol::read decodes it, and the
// messages it must not decode.

#include <ModelProtocol/ModelProtocol.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "support/ReplyExamples.h"

using namespace protocoltest;

namespace {

// Feeds stored, altered and freshly written messages to read and checks either the decoded record
// or the refusal. The fixture's read() clears the record, plants a marker request id and hands
// over a temporary copy of the message; expectDecoded() then looks at the part of the record that
// belongs to its type and frees the payload. The refusal tests start from good messages or from
// dump(), which computes a matching checksum for whatever count it is told to write. The last two
// tests send chunks through write and back through read.
bool isBulk(uint32_t type) {
  switch (type) {
    case RCV_ALL_DATA:
    case RCV_CHUNK2_DATA:
    case RCV_SCENE_DATA:
    case RCV_ALL_DATA_WITH_REQID:
    case RCV_CHUNK2_DATA_WITH_REQID:
    case RCV_SCENE_DATA_WITH_REQID:
      return true;
    default:
      return false;
  }
}

// Decides which request id expectDecoded() expects: the example's own, or the marker that must
// have survived. RCV_PRM_WITH_REQID is absent because its record is compared through prm and never
// reaches that check.
bool withRequestId(uint32_t type) {
  return type == RCV_ALL_DATA_WITH_REQID || type == RCV_CHUNK2_DATA_WITH_REQID ||
         type == RCV_SCENE_DATA_WITH_REQID;
}

// Compares a decoded record with an example and frees its payload.
void expectDecoded(CommandData& out, const ReplyExample& example) {
  // A failed ASSERT leaves only this helper, not the calling test, and skips the frees below it.
  ASSERT_EQ(out.type, example.type);
  switch (out.type) {
    case RCV_PRM:
    case RCV_PRM_WITH_REQID:
      EXPECT_EQ(out.prm.id, example.prm.id);
      EXPECT_EQ(out.prm.ch, example.prm.ch);
      EXPECT_EQ(out.prm.index, example.prm.index);
      EXPECT_EQ(out.prm.value, example.prm.value);
      EXPECT_EQ(out.prm.flags, example.prm.flags);
      return;
    case RCV_METER_LEVEL:
    case RCV_METER_DB: {
      // size counts 32-bit values here, not bytes.
      const auto* values = static_cast<const uint32_t*>(out.buffer.data);
      EXPECT_EQ(std::vector<uint32_t>(values, values + out.buffer.size), example.values);
      std::free(out.buffer.data);
      return;
    }
    case RCV_VERSION: {
      const auto* text = static_cast<const char*>(out.buffer.data);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(Bytes(text, text + out.buffer.size), example.bytes);
      // The terminator lies just past size and is not counted in it, so the text can be used as a
      // C string.
      EXPECT_EQ(text[out.buffer.size], '\0');
      std::free(out.buffer.data);
      return;
    }
    case RCV_HDMI_INFO: {
      const auto* bytes = static_cast<const uint8_t*>(out.buffer.data);
      EXPECT_EQ(Bytes(bytes, bytes + out.buffer.size), example.bytes);
      std::free(out.buffer.data);
      return;
    }
    case RCV_SAVE_CONFIG:
    case RCV_DISCARD_CONFIG:
    case RCV_MODEL_ID:
      EXPECT_EQ(std::vector<uint32_t>{out.value}, example.values);
      return;
    case RCV_FACTORY_RESET:
      return;
    case RCV_PORT_STATUS:
      for (size_t list = 0; list < 4; ++list) {
        SCOPED_TRACE(list);
        const PortStatusList& decoded = out.portStatus.lists[list];
        // The counts must agree before the loop uses i on both lists, or it could run past the end
        // of the example's list.
        ASSERT_EQ(decoded.count, example.lists[list].size());
        for (size_t i = 0; i < decoded.count; ++i) {
          EXPECT_EQ(decoded.pairs[i].state, example.lists[list][i].state) << i;
          EXPECT_EQ(decoded.pairs[i].type, example.lists[list][i].type) << i;
        }
        std::free(decoded.pairs);
      }
      return;
    default:
      // Bulk types share one layout, so they are handled together; a type with no branch above
      // fails here instead of being read as bulk.
      ASSERT_TRUE(isBulk(out.type)) << out.type;
      EXPECT_EQ(Bytes(out.bulk.data, out.bulk.data + out.bulk.size), example.bytes);
      EXPECT_EQ(out.bulk.reqId, withRequestId(out.type) ? example.reqId : 0xBEEF);
      std::free(out.bulk.data);
  }
}

class ProtocolReply : public testing::Test {
 protected:
  ~ProtocolReply() override { protocol_->Release(); }

  // Each message in a block of its own size, so ASan sees any read past it.
  bool read(CommandData& out, const Bytes& message) {
    // Fields that read leaves alone then hold zero and not leftovers of an earlier message.
    std::memset(&out, 0, sizeof out);
    out.bulk.reqId = 0xBEEF;  // only the request-id forms write it
    auto* copy = static_cast<uint8_t*>(std::malloc(message.size() + 1));
    // An empty vector may give a null pointer, which memcpy must not receive even for zero bytes.
    if (!message.empty()) std::memcpy(copy, message.data(), message.size());
    const bool decoded = protocol_->read(out, copy, int(message.size()));
    // The copy is gone before the caller looks at out, so a decoded payload that still pointed
    // into the message would show up as a use after free under ASan.
    std::free(copy);
    return decoded;
  }

  IModelProtocol* protocol_ = new ModelProtocol;
};

TEST_F(ProtocolReply, EveryReplyFormDecodes) {
  for (const ReplyExample& example : replyExamples()) {
    SCOPED_TRACE(example.name);
    CommandData out;
    // This has to end the test, as after a refusal there is no decoded record for expectDecoded()
    // to look at.
    ASSERT_TRUE(read(out, example.message));
    expectDecoded(out, example);
  }
}

TEST_F(ProtocolReply, EveryReplyTypeHasAnExample) {
  std::set<uint32_t> covered;
  for (const ReplyExample& example : replyExamples()) covered.insert(example.type);
  // The sets are compared as a whole, so both a type without an example and an example of an
  // unlisted type fail. A new reply type has to be added here by hand.
  const std::set<uint32_t> all = {RCV_PRM,
                                  RCV_METER_LEVEL,
                                  RCV_ALL_DATA,
                                  RCV_CHUNK2_DATA,
                                  RCV_SCENE_DATA,
                                  RCV_VERSION,
                                  RCV_METER_DB,
                                  RCV_PRM_WITH_REQID,
                                  RCV_PORT_STATUS,
                                  RCV_ALL_DATA_WITH_REQID,
                                  RCV_CHUNK2_DATA_WITH_REQID,
                                  RCV_SCENE_DATA_WITH_REQID,
                                  RCV_SAVE_CONFIG,
                                  RCV_DISCARD_CONFIG,
                                  RCV_FACTORY_RESET,
                                  RCV_HDMI_INFO,
                                  RCV_MODEL_ID};
  EXPECT_EQ(covered, all);
}

// A bulk dump of chunk 3, form 01, with the given count bytes, data and checksum.
Bytes dump(Bytes count, const Bytes& data, uint8_t status = 0x00) {
  Bytes bytes = {0xF0, M, status, 0x3E};
  // The count is written as given and not derived from data, which lets a test claim a length the
  // message does not have.
  bytes.insert(bytes.end(), count.begin(), count.end());
  bytes.insert(bytes.end(), {0x14, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03});
  bytes.insert(bytes.end(), data.begin(), data.end());
  // The sum starts with the nonzero fixed bytes: 01, form 01 and chunk 3. Count and model byte
  // stay outside it. With no data the sum is 5 and the checksum -5 & 7F = 7B.
  uint8_t sum = 0x01 + 0x01 + 0x03;
  // Wrapping at 256 does no harm, because 256 is a multiple of 128 and only the low seven bits are
  // used.
  for (uint8_t byte : data) sum = uint8_t(sum + byte);
  bytes.push_back(uint8_t(-sum & 0x7F));
  bytes.push_back(0xF7);
  return bytes;
}

struct RefusedCase {
  const char* name;
  Bytes message;
};

TEST_F(ProtocolReply, MessagesOfNoFormAreNotDecoded) {
  // 1C is the matching checksum for chunk 3. The chunk number is part of the sum, so the chunk 4
  // case below needs 1B; its number is then what gets it refused, not its checksum.
  const Bytes allData = chunkDump(3, 0x1C);
  Bytes badChecksum = allData;
  badChecksum[badChecksum.size() - 2] = 0x1D;
  Bytes longerCount = allData;
  // Index 5 is the low count byte: F0, maker, status and 3E come first, then the high count byte.
  longerCount[5] = 0x18;
  Bytes highByteInData = allData;
  // Fourteen bytes of frame and fixed part come before the data, so index 20 is the seventh data
  // byte.
  highByteInData[20] = 0x81;
  Bytes noEnd = replyMessage("memory 01: value");
  noEnd.back() = 0x00;
  Bytes otherMaker = replyMessage("memory 01: value");
  // Flipping one bit gives an id that differs from M whatever M is.
  otherMaker[1] = uint8_t(M ^ 0x01);
  // Ten bytes follow the sub-code here, against eleven in the sub-code 0 and 6 cases below.
  const Bytes shortMemory = {0xF0, M,    0x10, 0x3E, 0x14, 0x01, 0x01, 0x00, 0x00,
                             0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7};

  // The cases go from the frame through model, category and sub-code to bulk dumps. In the port
  // status cases each list opens with a two-byte count: the first body ends after three lists, and
  // in the second the fourth list announces 3 entries with only 01 02 left before F7.
  const RefusedCase cases[] = {
      {"empty", {}},
      {"F0 only", {0xF0}},
      {"F0, maker id, F7", {0xF0, M, 0xF7}},
      {"another maker", otherMaker},
      {"no closing F7", noEnd},
      {"header only", {0xF0, M, 0x10, 0x3E, 0x14, 0xF7}},
      {"wrong model group", {0xF0, M, 0x10, 0x3F, 0x14, 0x00, 0x05, 0x01, 0xF7}},
      {"wrong model byte", {0xF0, M, 0x10, 0x3E, 0x15, 0x00, 0x05, 0x01, 0xF7}},
      {"unknown category", {0xF0, M, 0x10, 0x3E, 0x14, 0x04, 0x01, 0xF7}},
      {"memory value one byte short", shortMemory},
      {"memory sub-code 0",
       {0xF0, M, 0x10, 0x3E, 0x14, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x64, 0xF7}},
      {"memory sub-code 6",
       {0xF0, M, 0x10, 0x3E, 0x14, 0x01, 0x06, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x64, 0xF7}},
      {"memory 04 without its request id", {0xF0, M, 0x10, 0x3E, 0x14, 0x01, 0x04, 0xF7}},
      {"system sub-code 04", {0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x04, 0x02, 0xF7}},
      {"model id without its byte", {0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x05, 0xF7}},
      {"version with another address",
       {0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x70, 0x05, 0x01, 0x41, 0xF7}},
      {"version without an address", {0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x70, 0xF7}},
      {"port status with three lists",
       {0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x03, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0xF7}},
      {"port status list past the body",
       {0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x03, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03,
        0x01, 0x02, 0xF7}},
      {"status request from the mixer", {0xF0, M, 0x30, 0x3E, 0x14, 0x02, 0x02, 0x01, 0x00, 0xF7}},
      {"status sub-code 04", {0xF0, M, 0x10, 0x3E, 0x14, 0x02, 0x04, 0x01, 0x00, 0xF7}},
      {"HDMI information without bytes", {0xF0, M, 0x10, 0x3E, 0x14, 0x02, 0x05, 0xF7}},
      {"function not 02", {0xF0, M, 0x10, 0x3E, 0x14, 0x03, 0x01, 0x01, 0x00, 0x00, 0x01, 0xF7}},
      {"function 02 02", {0xF0, M, 0x10, 0x3E, 0x14, 0x03, 0x02, 0x02, 0xF7}},
      {"save result short", {0xF0, M, 0x10, 0x3E, 0x14, 0x03, 0x02, 0x01, 0x00, 0x01, 0xF7}},
      {"bulk dump request from the mixer",
       {0xF0, M, 0x20, 0x3E, 0x14, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0xF7}},
      {"bulk of chunk 4", chunkDump(4, 0x1B)},
      {"bulk checksum off by one", badChecksum},
      {"bulk count one more than its bytes", longerCount},
      {"bulk form 03",
       [] {
         Bytes m = chunkDump(3, 0x1C);
         // Index 8 is the form byte, right behind the fixed 01 at index 7 that the next case
         // changes.
         m[8] = 0x03;
         return m;
       }()},
      {"bulk without the fixed 01",
       [] {
         Bytes m = chunkDump(3, 0x1C);
         m[7] = 0x02;
         return m;
       }()},
      {"bulk with no data", dump({0x00, 0x07}, {})},
      {"byte of 0x80 or more inside", highByteInData},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    CommandData out;
    EXPECT_FALSE(read(out, c.message));
  }
}

// A count below the fixed part must not wrap into a huge data length: with
// 16-bit arithmetic count 5 would ask for 65534 data bytes, which this
// message has, checksum and all.
TEST_F(ProtocolReply, BulkCountBelowItsFixedPartIsRefused) {
  const Bytes message = dump({0x00, 0x05}, Bytes(65534, 0x00));
  CommandData out;
  EXPECT_FALSE(read(out, message));
}

// Beyond 65535 data bytes the count is read at full width.
TEST_F(ProtocolReply, LargeDumpBeyondSixteenBitsRoundTrips) {
  // 70000 is 10000 full groups of seven, so nothing is padded and the whole decoded chunk can be
  // compared with this one.
  Bytes chunk(70000);
  // The odd factor takes the bytes through all 256 values, so the high bits that cannot travel in
  // a data byte are tested too.
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = uint8_t(i * 131 + 7);
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(protocol_->write(bytes, length, CMD_SCENE_DATA, chunk.data(), int(chunk.size())));
  const Bytes message(bytes, bytes + length);
  std::free(bytes);
  // The count is 10000 * 8 + 7 = 80007, well above 16383, so the large frame is expected.
  EXPECT_EQ(message[2], 0x40);

  CommandData out;
  ASSERT_TRUE(read(out, message));
  ASSERT_EQ(out.type, RCV_SCENE_DATA);
  EXPECT_EQ(Bytes(out.bulk.data, out.bulk.data + out.bulk.size), chunk);
  std::free(out.bulk.data);
}

// What the plug-in sends to the mixer comes back from it decoded alike.
TEST_F(ProtocolReply, ChunkDumpsRoundTripOverLengths) {
  // The lengths lie around the group size of seven and around the change of frame: 14329 is the
  // last with count 16383, 14330 the first to need group 2048.
  for (size_t size : {1, 6, 7, 8, 100, 3042, 14329, 14330}) {
    SCOPED_TRACE(size);
    Bytes chunk(size);
    for (size_t i = 0; i < size; ++i) chunk[i] = uint8_t(i * 29 + 3);
    for (uint16_t command : {CMD_SCENE_DATA, CMD_CHUNK2_DATA}) {
      uint8_t* bytes = nullptr;
      uint32_t length = 0;
      ASSERT_TRUE(protocol_->write(bytes, length, command, chunk.data(), int(size)));
      const Bytes message(bytes, bytes + length);
      std::free(bytes);
      CommandData out;
      ASSERT_TRUE(read(out, message));
      EXPECT_EQ(out.type, command == CMD_SCENE_DATA ? RCV_SCENE_DATA : RCV_CHUNK2_DATA);
      // Decoding yields whole groups, so the original length is lost: 1 comes back as 7, 8 as 14
      // and 100 as 105. Only the first size bytes are compared below; the padding is not checked.
      ASSERT_EQ(out.bulk.size, (size + 6) / 7 * 7);
      EXPECT_EQ(Bytes(out.bulk.data, out.bulk.data + size), chunk);
      std::free(out.bulk.data);
    }
  }
}

}  // namespace

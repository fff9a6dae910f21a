// Bulk dumps the computer sends: a good checksum and count recall the chunk
// file into the mixer's memory; anything else leaves the memory as it was.
// And the frames of the dumps the mixer sends.

#include "MixerFixture.h"

namespace mixertest {
namespace {

class MixerBulkDump : public MixerFixture {
 protected:
  // The scene dump of another QK20 whose headphone volume was turned to 12.
  Bytes sceneDumpFromAnotherMixer() {
    std::unique_ptr<sim::SimulatedMixer> other = sim::makeSimulatedMixer("QK20");
    DeliveryRecorder otherRecorder;
    other->connect(otherRecorder.function());
    EXPECT_TRUE(other->turnKnob(233, 0, 12));
    other->fromHost(kRequestScene);
    settle();
    Bytes dump = otherRecorder.takeBytes();
    // Drop the knob turn's own message in front.
    const auto start = std::find(dump.begin() + 1, dump.end(), 0xF0);
    dump.erase(dump.begin(), start);
    return dump;
  }
};

TEST_F(MixerBulkDump, ASceneDumpIsRecalled) {
  const Bytes dump = sceneDumpFromAnotherMixer();
  ASSERT_GT(dump.size(), 256u);
  EXPECT_EQ(exchange(dump), Bytes{});
  EXPECT_EQ(mixer->parameter(233, 0), 12);
}

TEST_F(MixerBulkDump, ASceneDumpInOddPiecesIsRecalled) {
  send(sceneDumpFromAnotherMixer(), 37);
  EXPECT_EQ(mixer->parameter(233, 0), 12);
}

TEST_F(MixerBulkDump, TheLargeFormIsTakenToo) {
  const Bytes small = sceneDumpFromAnotherMixer();
  ASSERT_EQ(small[2], 0x00);
  // The same count in five groups behind status 40; the checksum does not
  // cover the count.
  const uint32_t count = uint32_t(small[4]) << 7 | small[5];
  Bytes large = {0xF0, M, 0x40, 0x3E, 0x00, 0x00, 0x00, uint8_t(count >> 7), uint8_t(count & 0x7F)};
  large.insert(large.end(), small.begin() + 6, small.end());
  send(large);
  EXPECT_EQ(mixer->parameter(233, 0), 12);
}

TEST_F(MixerBulkDump, ABadChecksumLeavesTheMemory) {
  Bytes dump = sceneDumpFromAnotherMixer();
  dump[dump.size() - 2] = (dump[dump.size() - 2] + 1) & 0x7F;
  send(dump);
  EXPECT_EQ(mixer->parameter(233, 0), 103);
}

TEST_F(MixerBulkDump, ACountThatDoesNotMatchLeavesTheMemory) {
  Bytes dump = sceneDumpFromAnotherMixer();
  // One packed group fewer than the count says; the checksum still sums right.
  const auto groupStart = dump.end() - 2 - 8;
  uint8_t sum = 0;
  for (auto it = groupStart; it != groupStart + 8; ++it) sum = uint8_t(sum + *it);
  dump.erase(groupStart, groupStart + 8);
  dump[dump.size() - 2] = uint8_t(dump[dump.size() - 2] + sum) & 0x7F;
  send(dump);
  EXPECT_EQ(mixer->parameter(233, 0), 103);
}

TEST_F(MixerBulkDump, AScenePulledBackMatchesTheOneSent) {
  const Bytes dump = sceneDumpFromAnotherMixer();
  send(dump);
  EXPECT_EQ(exchange(kRequestScene), dump);
}

// Chunk 2 comes back as sent, so its size picks the form: 2047 packed groups
// give count 2 + 5 + 16376 = 16383, the small form's largest (7F 7F); 2048
// give 16391 = 0x4007, the large form (00 00 01 00 07). The first data byte
// is 01, so the checksum is -(01 + 01 + 02 + 01) & 7F = 7B.
Bytes chunk2DumpOfGroups(size_t groups, std::initializer_list<uint8_t> header) {
  Bytes bytes = header;
  bytes.insert(bytes.end(), {0x14, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02});
  Bytes packed(groups * 8, 0x00);
  packed[0] = 0x01;
  bytes.insert(bytes.end(), packed.begin(), packed.end());
  bytes.insert(bytes.end(), {0x7B, 0xF7});
  return bytes;
}

TEST_F(MixerBulkDump, TheLastSmallCountKeepsTheSmallForm) {
  const Bytes dump = chunk2DumpOfGroups(2047, {0xF0, M, 0x00, 0x3E, 0x7F, 0x7F});
  send(dump);
  EXPECT_EQ(exchange(kRequestChunk2), dump);
}

TEST_F(MixerBulkDump, ACountOf16384OrMoreTakesTheLargeForm) {
  const Bytes dump = chunk2DumpOfGroups(2048, {0xF0, M, 0x40, 0x3E, 0x00, 0x00, 0x01, 0x00, 0x07});
  send(dump);
  EXPECT_EQ(exchange(kRequestChunk2), dump);
}

struct DumpRequest {
  const char* name;
  Bytes request;
  uint8_t chunkId;
  std::optional<uint8_t> requestId;
};

// The chunk files themselves come from the memory; their frame is checked
// here field by field: status, count groups, 14, 01, form, request id, chunk
// id, whole packed groups, checksum over 01 ... last data byte, F7.
TEST_F(MixerBulkDump, SceneAndAllDataDumpsHaveTheirFrame) {
  const DumpRequest requests[] = {
      {"scene", kRequestScene, 0x01, std::nullopt},
      {"scene with request id",
       {0xF0, M, 0x20, 0x3E, 0x14, 0x01, 0x02, 0x05, 0x00, 0x00, 0x00, 0x00, 0x01, 0xF7},
       0x01,
       0x05},
      {"all data", kRequestAllData, 0x03, std::nullopt},
      {"all data with request id",
       {0xF0, M, 0x20, 0x3E, 0x14, 0x01, 0x02, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x03, 0xF7},
       0x03,
       0x7F},
  };
  for (const DumpRequest& dump : requests) {
    SCOPED_TRACE(dump.name);
    const Bytes reply = exchange(dump.request);
    ASSERT_GT(reply.size(), 30u);
    EXPECT_EQ(reply[0], 0xF0);
    EXPECT_EQ(reply[1], M);
    ASSERT_TRUE(reply[2] == 0x00 || reply[2] == 0x40);
    EXPECT_EQ(reply[3], 0x3E);
    const size_t groups = reply[2] == 0x40 ? 5 : 2;
    uint64_t count = 0;
    for (size_t i = 0; i < groups; ++i) count = count << 7 | reply[4 + i];
    const size_t counted = 4 + groups + 1;
    EXPECT_EQ(reply[counted - 1], 0x14);
    EXPECT_EQ(count, reply.size() - counted - 2);
    EXPECT_EQ(count >= 0x4000, groups == 5);
    Bytes head = {0x01, uint8_t(dump.requestId ? 0x02 : 0x01)};
    if (dump.requestId) head.push_back(*dump.requestId);
    head.insert(head.end(), {0x00, 0x00, 0x00, 0x00, dump.chunkId});
    EXPECT_EQ(Bytes(reply.begin() + counted, reply.begin() + counted + head.size()), head);
    EXPECT_EQ((count - head.size()) % 8, 0u);
    uint8_t sum = 0;
    for (size_t i = counted; i < reply.size() - 2; ++i) sum = uint8_t(sum + reply[i]);
    EXPECT_EQ(reply[reply.size() - 2], uint8_t(-sum) & 0x7F);
    EXPECT_EQ(reply.back(), 0xF7);
  }
}

}  // namespace
}  // namespace mixertest

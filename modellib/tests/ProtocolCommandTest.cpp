// Every command's message, as IModelProtocol::write builds it.

#include <ModelProtocol/ModelProtocol.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "support/CommandExamples.h"

using namespace protocoltest;

namespace {

// Builds messages through the fixture and compares them byte for byte with the expected ones, or
// checks that the protocol refuses the input. The fixture's write() serves both outcomes: it
// copies an accepted message and frees the buffer, and on a refusal it checks that both outputs
// kept their marker values. written() sits on top of it for input that must be accepted. The tests
// go from stored examples through unknown codes and missing data to seven-bit fields, an odd
// record address and the change of frame at count 16384.
class ProtocolCommand : public testing::Test {
 protected:
  ~ProtocolCommand() override { protocol_->Release(); }

  // The message, or nothing when write refuses; a refusal must leave out and
  // length as they were.
  bool write(Bytes& bytes, uint16_t command, const void* data, int size) {
    // A real address and an unusual length make a stray write visible; null and 0 could also be
    // what a refusing write had stored.
    uint8_t* const untouched = reinterpret_cast<uint8_t*>(&sentinel_);
    uint8_t* out = untouched;
    uint32_t length = 0xA5A5;
    if (!protocol_->write(out, length, command, data, size)) {
      EXPECT_EQ(out, untouched);
      EXPECT_EQ(length, 0xA5A5u);
      return false;
    }
    bytes.assign(out, out + length);
    // On success the caller owns the buffer, which is released with free and not delete[], after
    // its bytes have been copied.
    std::free(out);
    return true;
  }

  // A refusal is recorded without ending the test. The result is then empty, so the comparison
  // with the expected bytes fails too and a loop goes on to its next case.
  Bytes written(uint16_t command, const void* data, int size) {
    Bytes bytes;
    EXPECT_TRUE(write(bytes, command, data, size)) << command;
    return bytes;
  }

  IModelProtocol* protocol_ = new ModelProtocol;
  int sentinel_ = 0;
};

TEST_F(ProtocolCommand, EveryCommandGivesItsBytes) {
  std::set<uint16_t> covered;
  for (const CommandExample& example : commandExamples()) {
    SCOPED_TRACE(example.name);
    EXPECT_EQ(written(example.command, exampleData(example), example.size), example.bytes);
    covered.insert(example.command);
  }
  // This relies on the command codes running without gaps between the two ends. covered is a set,
  // so count gives 1 even for a command with several examples.
  for (uint16_t command = CMD_SET_PRM; command <= CMD_MODEL_ID_REQUEST; ++command) {
    EXPECT_EQ(covered.count(command), 1u) << "no example for command " << command;
  }
}

TEST_F(ProtocolCommand, UnknownCodesAreRefused) {
  // Each code comes with a filled record, so the code itself is what must be refused.
  const PRM_INFO prm{5, 0, 0, 100, 0};
  for (uint16_t command : {0, 1, 255, 291, 0x200, 0xFFFF}) {
    SCOPED_TRACE(command);
    Bytes bytes;
    EXPECT_FALSE(write(bytes, command, &prm, 8));
  }
}

TEST_F(ProtocolCommand, MissingRequiredDataIsRefused) {
  struct Case {
    uint16_t command;
    const void* data;
    int size;
  };
  const uint8_t chunk[] = {1, 2, 3};
  // Record commands get a null record. Commands that send a run of bytes need both a pointer and a
  // length, so one of the two is missing: null with size 3, or a real chunk with size 0 or -3. For
  // SEND_VERSION the bad length is -1; size 0 is not listed.
  const Case cases[] = {
      {CMD_SET_PRM, nullptr, 0},
      {CMD_GET_PRM, nullptr, 0},
      {CMD_FX_ASSIGN, nullptr, 0},
      {CMD_FX_RESET, nullptr, 0},
      {CMD_GET_PRM_WITH_REQID, nullptr, 0},
      {CMD_SAVE_CONFIG, nullptr, 0},
      {CMD_DISCARD_CONFIG, nullptr, 0},
      {CMD_CHECK_DIRTY, nullptr, 0},
      {CMD_SEND_VERSION, nullptr, 3},
      {CMD_SEND_VERSION, "abc", -1},
      {CMD_SCENE_DATA, nullptr, 3},
      {CMD_SCENE_DATA, chunk, 0},
      {CMD_SCENE_DATA, chunk, -3},
      {CMD_CHUNK2_DATA, chunk, 0},
      {CMD_PRESET_VOICE_DATA_1, nullptr, 3},
      {CMD_PRESET_VOICE_DATA_2, chunk, 0},
      {CMD_GAME_EFFECT_DATA_1, chunk, 0},
      {CMD_GAME_EFFECT_DATA_2, nullptr, 3},
      {CMD_GAME_EFFECT_DATA_3, chunk, 0},
      {CMD_MONITOR_EQ_DATA, chunk, 0},
      {CMD_MIC_EQ_DATA, nullptr, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << " size " << c.size);
    Bytes bytes;
    EXPECT_FALSE(write(bytes, c.command, c.data, c.size));
  }
}

// Single-byte fields take only their low seven bits, so no value can put a
// status byte (F7 above all) inside a message.
TEST_F(ProtocolCommand, SingleByteFieldsStayDataBytes) {
  struct Case {
    const char* name;
    uint16_t command;
    PRM_INFO prm;
    const char* text;
    int size;
    Bytes bytes;
  };
  // In FX_ASSIGN, 0x1F7 & 7F gives 77, 0x80 gives 00, -1 gives 7F and 0x81 gives 01. The wider
  // 0x0102 is not cut but split into seven-bit groups: 258 = 2 * 128 + 2, sent as 02 02.
  const Case cases[] = {
      {"FX_ASSIGN",
       CMD_FX_ASSIGN,
       {0x1F7, 0x0102, 0x80, -1, 0x81},
       nullptr,
       0,
       {0xF0, M, 0x10, 0x3E, 0x14, 0x03, 0x08, 0x01, 0x77, 0x00, 0x02, 0x02, 0x00, 0x7F, 0x01,
        0xF7}},
      {"FX_RESET",
       CMD_FX_RESET,
       {0xF0, 0, 0xFF, 0, 0},
       nullptr,
       0,
       {0xF0, M, 0x10, 0x3E, 0x14, 0x03, 0x08, 0x02, 0x70, 0x00, 0x00, 0x00, 0x7F, 0xF7}},
      {"GET_PRM_WITH_REQID",
       CMD_GET_PRM_WITH_REQID,
       {1, 0, 0xC9, 0, 0},
       nullptr,
       0,
       {0xF0, M, 0x30, 0x3E, 0x14, 0x01, 0x04, 0x49, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xF7}},
      {"SET_MONITOR_MATRIX_CTRL_MODE",
       CMD_SET_MONITOR_MATRIX_CTRL_MODE,
       {},
       nullptr,
       0x85,
       {0xF0, M, 0x10, 0x3E, 0x14, 0x03, 0x09, 0x01, 0x05, 0xF7}},
      {"ACTIVE_SENSE",
       CMD_ACTIVE_SENSE,
       {},
       nullptr,
       0xF7,
       {0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x04, 0x77, 0xF7}},
      {"REQUEST_SCENE_DATA_WITH_REQID",
       CMD_REQUEST_SCENE_DATA_WITH_REQID,
       {},
       nullptr,
       0x12B4,
       {0xF0, M, 0x20, 0x3E, 0x14, 0x01, 0x02, 0x34, 0x00, 0x00, 0x00, 0x00, 0x01, 0xF7}},
      {"SEND_VERSION",
       CMD_SEND_VERSION,
       {},
       "\xE9\xF7",
       2,
       {0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x01, 0x69, 0x77, 0xF7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Commands that carry their value in size, such as ACTIVE_SENSE, still get a pointer to a
    // zeroed record.
    const void* data = c.text != nullptr ? static_cast<const void*>(c.text) : &c.prm;
    EXPECT_EQ(written(c.command, data, c.size), c.bytes);
  }
}

// The record may sit at any address in the caller's memory.
TEST_F(ProtocolCommand, RecordNeedNotBeAligned) {
  const PRM_INFO prm{5, 0, 0, 100, 0};
  alignas(8) uint8_t storage[sizeof(PRM_INFO) + 1];
  std::memcpy(storage + 1, &prm, sizeof prm);
  // The aligned array plus one gives an odd address for certain. The first stored example must
  // stay the CMD_SET_PRM one with these same values, since it is picked by position.
  EXPECT_EQ(written(CMD_SET_PRM, storage + 1, 0), commandExamples()[0].bytes);
}

struct BoundaryCase {
  const char* name;
  size_t chunkLength;
  Bytes header;  // up to the model byte
  // Seven fixed bytes plus eight for each started group of seven chunk bytes: 14329 / 7 = 2047
  // groups give 2047 * 8 + 7 = 16383, and 2048 groups give 16391. No length gives a count in
  // between.
  uint32_t count;
};

// Around the first count that takes five groups; an all-zero chunk packs to
// zeros, so the checksum is -(01 + 01 + chunk id 01) & 7F = 7D.
TEST_F(ProtocolCommand, BulkDumpTakesTheLargeFrameFrom16384) {
  const BoundaryCase cases[] = {
      {"count 16383 (2047 groups)", 14329, {0xF0, M, 0x00, 0x3E, 0x7F, 0x7F, 0x14}, 16383},
      {"count 16391 (2048 groups)",
       14336,
       {0xF0, M, 0x40, 0x3E, 0x00, 0x00, 0x01, 0x00, 0x07, 0x14},
       16391},
  };
  for (const BoundaryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes chunk(c.chunkLength, 0x00);
    const Bytes bytes = written(CMD_SCENE_DATA, chunk.data(), int(chunk.size()));
    // The two extra bytes are the checksum and F7; count covers neither them nor the model byte.
    // The check must stop the test, because the lines below index into the message.
    ASSERT_EQ(bytes.size(), c.header.size() + c.count + 2);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + long(c.header.size())), c.header);
    const Bytes afterHeader = {0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(Bytes(bytes.begin() + long(c.header.size()),
                    bytes.begin() + long(c.header.size() + afterHeader.size())),
              afterHeader);
    EXPECT_EQ(bytes[bytes.size() - 2], 0x7D);
    EXPECT_EQ(bytes.back(), 0xF7);
  }
}

}  // namespace

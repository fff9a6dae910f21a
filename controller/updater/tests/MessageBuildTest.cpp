/*
 * Compares, byte for byte, the messages that ParameterChange and BulkDump build with the expected
 * ones. Both builders send through the engine they are given, here a RecordingEngine that keeps
 * the messages in sent and answers with outputResult. ParameterChange forms the short requests and
 * changes; BulkDump frames a payload with a 14-bit count and a checksum. The tests also cover ids
 * without a message, empty and missing payloads, a failed send, the largest count and an area
 * header taken from a written update file.
 */
#include <gtest/gtest.h>

#include "BulkDump.h"
#include "ParameterChange.h"
#include "RecordingEngine.h"
#include "SysExFunctions.h"
#include "UFAreaData.h"
#include "UpdateFile.h"
#include "UpdateFileBytes.h"
#include "UpdateFileWriter.h"
#include "UpdaterProtocol.h"
#include "UpdaterReplies.h"

namespace {

using updatertest::Bytes;
using updatertest::concat;
using namespace UpdaterCommand;
constexpr uint8_t M = UpdaterProtocol::kMakerId;

Bytes sector16() {
  Bytes b;
  translateUint16(b, 16);
  return b;
}

struct RequestCase {
  int id;
  Bytes payload;
  std::vector<Bytes> sent;
};

// Every command id: the message it sends, from the code bytes and the payload
// the engine gives.
TEST(MessageBuild, EveryRequestAndChangeMessage) {
  // Numbers go out in 7-bit groups, high group first: 16 becomes 00 00 10, 4096 = 32 * 128 becomes
  // 00 00 00 20 00, and 0xA5 = 1 * 128 + 0x25 becomes 01 25.
  Bytes setting = sector16();
  translateUint32(setting, 4096);
  translateUint8(setting, 0xA5);
  Bytes checksum;
  translateUint8(checksum, 0xA5);
  const Bytes head{0xF0, M, 0x30, 0x3E, 0x14, 0x00, 0x70};
  const Bytes changeHead{0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x70};
  // Ids with an empty sent list must still return true: having no message here is not a failure.
  // MetaData, UpdateDataPacket and MetaDatas are among them because BulkDump sends those.
  const RequestCase cases[] = {
      {0, {}, {}},
      {VersionNumber, {0x55}, {concat(head, {0x02, 0xF7})}},
      {UpdateModeEntry, {}, {concat(head, {0x0A, 0x01, 0xF7})}},
      {PortSearch, {}, {}},
      {ModelName, {}, {concat(head, {0x01, 0xF7})}},
      {MetaData, {0x01}, {}},
      {UpdateAreaSetting,
       setting,
       {concat(head, {0x03, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x01, 0x25, 0xF7})}},
      {UpdateDataPacket, {0x01}, {}},
      {UpdateAreaStatus, {}, {}},
      {SectorEraseAndUpdate, sector16(), {concat(head, {0x07, 0x00, 0x00, 0x10, 0xF7})}},
      {AllChecksumVerify, checksum, {concat(changeHead, {0x08, 0x01, 0x25, 0xF7})}},
      {UpdateModeExit, {}, {concat(head, {0x0A, 0x02, 0xF7})}},
      {MetaDatas, {0x01}, {}},
      {SectorErase, sector16(), {concat(head, {0x05, 0x00, 0x00, 0x10, 0xF7})}},
      {SectorUpdate, sector16(), {concat(head, {0x06, 0x00, 0x00, 0x10, 0xF7})}},
      {15, {0x01}, {}},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.id);
    RecordingEngine engine;
    ParameterChange builder(&engine);
    EXPECT_TRUE(builder.convertToSysEx(c.id, &c.payload));
    EXPECT_EQ(engine.sent, c.sent);
  }
}

TEST(MessageBuild, PayloadMayBeLeftOut) {
  RecordingEngine engine;
  ParameterChange builder(&engine);
  EXPECT_TRUE(builder.convertToSysEx(SectorErase, nullptr));
  ASSERT_EQ(engine.sent.size(), 1u);
  EXPECT_EQ(engine.sent[0], (Bytes{0xF0, M, 0x30, 0x3E, 0x14, 0x00, 0x70, 0x05, 0xF7}));
}

TEST(MessageBuild, EmptyPayloadSendsNothing) {
  RecordingEngine engine;
  ParameterChange builder(&engine);
  EXPECT_FALSE(builder.convertRequestData({}));
  EXPECT_FALSE(builder.convertPrmData({}));
  EXPECT_TRUE(engine.sent.empty());
}

TEST(MessageBuild, FailedSendIsReported) {
  RecordingEngine engine;
  // The engine still records what it is given, so the two entries at the end show that both
  // messages were built and only the send failed.
  engine.outputResult = false;
  ParameterChange request(&engine);
  BulkDump bulk(&engine);
  EXPECT_FALSE(request.convertRequestData({0x02}));
  EXPECT_FALSE(bulk.convertToSysEx(MetaDatas, {}));
  EXPECT_EQ(engine.sent.size(), 2u);
}

TEST(MessageBuild, BulkMessageCountsAddressAndPayload) {
  RecordingEngine engine;
  BulkDump bulk(&engine);
  EXPECT_TRUE(bulk.convertBulkDump({0x01, 0x02, 0x03, 0x04}));
  ASSERT_EQ(engine.sent.size(), 1u);
  // The count 6 is the two address bytes 00 70 plus four of payload. From the address on the bytes
  // sum to 0x7A, and the checksum 06 fills that up to 0x80; the 14 before the address is in
  // neither.
  EXPECT_EQ(engine.sent[0], (Bytes{0xF0, M, 0x00, 0x3E, 0x00, 0x06, 0x14, 0x00, 0x70, 0x01, 0x02,
                                   0x03, 0x04, 0x06, 0xF7}));
}

struct BulkCase {
  int id;
  uint8_t code;
};

TEST(MessageBuild, BulkCommandsLeadWithTheirCode) {
  const Bytes payload{0x00, 0x00, 0x01, 0x7F, 0x7F};
  for (const BulkCase& c :
       {BulkCase{MetaData, 0x01}, BulkCase{UpdateDataPacket, 0x05}, BulkCase{MetaDatas, 0x03}}) {
    SCOPED_TRACE(c.id);
    RecordingEngine engine;
    BulkDump bulk(&engine);
    EXPECT_TRUE(bulk.convertToSysEx(c.id, payload));
    ASSERT_EQ(engine.sent.size(), 1u);
    const Bytes& message = engine.sent[0];
    ASSERT_EQ(message.size(), 12u + payload.size());
    EXPECT_EQ(message[5], 8);  // 00 70, the code and the payload
    EXPECT_EQ(message[9], c.code);
    // Positions 7 to 14 run from the address to the last payload byte: 2 + 1 + 5 = 8 bytes, the
    // same ones the count covers.
    EXPECT_EQ(message[message.size() - 2], calcCheckSum(message, 7, 14));
  }
  // Unlike ParameterChange, BulkDump answers false for an id it has no message for.
  for (int id : {0, int(VersionNumber), int(UpdateAreaSetting), int(SectorUpdate), 15}) {
    RecordingEngine engine;
    BulkDump bulk(&engine);
    EXPECT_FALSE(bulk.convertToSysEx(id, payload)) << id;
    EXPECT_TRUE(engine.sent.empty());
  }
}

TEST(MessageBuild, BulkCountAbove14BitsIsRefused) {
  struct Size {
    size_t payload;
    bool sent;
  };
  // The count includes the two address bytes, so 16381 + 2 = 16383, sent as 7F 7F, is the most
  // that fits. 70000 catches a count cut to 16 bits, which would pass as 70002 - 65536 = 4466.
  for (const Size& size : {Size{16381, true}, Size{16382, false}, Size{70000, false}}) {
    SCOPED_TRACE(size.payload);
    RecordingEngine engine;
    BulkDump bulk(&engine);
    EXPECT_EQ(bulk.convertBulkDump(Bytes(size.payload, 0x11)), size.sent);
    ASSERT_EQ(engine.sent.size(), size.sent ? 1u : 0u);
    if (size.sent) {
      EXPECT_EQ(engine.sent[0][4], 0x7F);
      EXPECT_EQ(engine.sent[0][5], 0x7F);
    }
  }
  RecordingEngine engine;
  BulkDump bulk(&engine);
  // The code byte is counted as well, so the largest payload here is one less, 16380.
  EXPECT_TRUE(bulk.convertToSysEx(MetaData, Bytes(16380, 0)));
  EXPECT_FALSE(bulk.convertToSysEx(MetaData, Bytes(16381, 0)));
  EXPECT_EQ(engine.sent.size(), 1u);
}

// The announcement of an area as the engine builds it: its header bytes, read
// from a file that udfwrite wrote, packed 8-to-7.
TEST(MessageBuild, MetaDataCarriesThePackedAreaHeader) {
  FileWriter writer;
  UpdateFile file;
  ASSERT_TRUE(file.createData(writer.write(testFile("main-and-dice")), nullptr));
  const QByteArray& header = file.area(0)->header();
  Bytes packed;
  ASSERT_TRUE(convertTo7bit(reinterpret_cast<const uint8_t*>(header.constData()),
                            int(header.size()), packed));
  RecordingEngine engine;
  BulkDump bulk(&engine);
  ASSERT_TRUE(bulk.convertToSysEx(MetaData, packed));
  const Bytes& message = engine.sent.at(0);
  const int count = (message[4] << 7) | message[5];
  EXPECT_EQ(count, int(packed.size()) + 3);
  // Nine bytes lie outside the count: seven before the address, the checksum and the closing F7.
  EXPECT_EQ(message.size(), size_t(count) + 9);
  int sum = 0;
  // Address through checksum must add up to a multiple of 128; summing here keeps the check
  // independent of calcCheckSum.
  for (size_t i = 7; i < message.size() - 1; ++i) sum += message[i];
  EXPECT_EQ(sum & 0x7F, 0);
  EXPECT_TRUE(std::equal(packed.begin(), packed.end(), message.begin() + 10));
}

}  // namespace

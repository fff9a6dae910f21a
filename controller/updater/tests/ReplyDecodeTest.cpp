/*
 * Feeds single reply messages to SysExTranslator and checks which are taken and how their fields
 * decode. A table drives the parameterised test: a message goes through translator.read() into a
 * RecordingEngine, where its id and bytes are checked, and is then decoded again with
 * UpdaterReply::decode() to compare its fields. The plain tests cover what the table has no column
 * for, such as entry texts, area size and checksum, the request flag and null input. A test makes
 * its own engine and translator, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <optional>

#include "ParameterChange.h"
#include "RecordingEngine.h"
#include "SysExTranslator.h"
#include "UpdaterReplies.h"
#include "UpdaterReply.h"

namespace {

using updatertest::bulkReply;
using updatertest::Bytes;
using updatertest::concat;
using updatertest::reply;
using updatertest::text;
using namespace UpdaterCommand;

struct DecodeCase {
  // Becomes the end of the test's name, where GoogleTest accepts letters, digits and underscores
  // and no duplicates.
  const char* name;
  Bytes message;
  int id;  // 0: dropped
  // A mode entry takes this from its second body byte, so {0x01, 0x06} gives 6. A fixed layout of
  // the wrong length gives 1, while a version or bulk reply too short to hold a result gives 0.
  uint8_t result = 0;
  // Three groups of seven bits, highest first: 00 01 00 is 128, and 03 7F 7F is 3 * 16384 + 127 *
  // 128 + 127 = 0xFFFF. Being empty differs from sector 0, so a garbled reply cannot pass for one
  // about a real sector.
  std::optional<uint16_t> sectorNumber = std::nullopt;
  QString modelName = {};
  // Counts whole 16-byte entries after the result; a rest of 15 bytes adds none.
  int versionEntries = 0;
  // The byte after the result in a MetaData reply. Without a count, two more bytes come before the
  // result, so {0x00, 0x00, 0x02, 0x06} has result 2 and status 6.
  std::optional<uint8_t> status = std::nullopt;
  // Coded like a sector number: 00 02 2C is 2 * 128 + 44 = 300. Cut to two bytes it stays empty,
  // although the result is still taken.
  std::optional<uint16_t> packetNumber = std::nullopt;
};

// Builds a version reply with result 0 and 16 bytes per entry, 8 for the name and 8 for the
// version. Fewer than 16 extra bytes make an incomplete entry at the end.
Bytes versionReply(int entries, int extra) {
  Bytes body{0x00};
  for (int i = 0; i < entries; ++i) {
    body = concat(body, text(i == 0 ? "MAIN" : "DICE", 8));
    body = concat(body, text("V1.50.6", 8));
  }
  return reply(0x10, 0x02, concat(body, Bytes(size_t(extra), 0x20)));
}

// Decodes each message as the receive thread does: the translator picks the
// decoder, which hands the reply to the engine, whose handler takes its fields.
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

class ReplyDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ReplyDecode, TakesTheFieldsOfItsLayout) {
  const DecodeCase& c = GetParam();
  RecordingEngine engine;
  SysExTranslator translator(&engine);
  // True means the message was recognised, not that its fields were readable: a model name one
  // byte short is still true here.
  EXPECT_EQ(translator.read(c.message.data(), int(c.message.size())), c.id != 0);
  if (c.id == 0) {
    EXPECT_TRUE(engine.replies.empty());
    return;
  }
  ASSERT_EQ(engine.replies.size(), 1u);
  EXPECT_EQ(engine.replies[0].id, c.id);
  EXPECT_EQ(engine.replies[0].message, c.message);
  // The fields come from decoding the same message again here, with the id the translator is
  // expected to have picked.
  const UpdaterReply decoded = UpdaterReply::decode(c.id, c.message.data(), int(c.message.size()));
  EXPECT_EQ(decoded.commandId, c.id);
  EXPECT_EQ(decoded.result, c.result);
  EXPECT_EQ(decoded.sectorNumber, c.sectorNumber);
  EXPECT_EQ(decoded.modelName, c.modelName);
  EXPECT_EQ(decoded.versions.size(), c.versionEntries);
  EXPECT_EQ(decoded.status, c.status);
  EXPECT_EQ(decoded.packetNumber, c.packetNumber);
}

// clang-format off
const DecodeCase kDecodeCases[] = {
    // Every accepted code, at the length of its layout.
    {"ModelName", reply(0x10, 0x01, concat({0x03}, text("QK20", 16))), ModelName, 3, {}, "QK20"},
    {"ModelNameFillingItsField", reply(0x10, 0x01, concat({0x00}, text("ABCDEFGHIJKLMNOPQ", 16))),
     ModelName, 0, {}, "ABCDEFGHIJKLMNOP"},
    {"VersionTwoEntries", versionReply(2, 0), VersionNumber, 0, {}, {}, 2},
    {"VersionPartialEntryIgnored", versionReply(1, 15), VersionNumber, 0, {}, {}, 1},
    {"AreaSetting", reply(0x10, 0x03, {0x02, 0x00, 0x00, 0x10}), UpdateAreaSetting, 2, 16},
    {"AreaStatus",
     reply(0x10, 0x04, {0x01, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x01, 0x25}),
     UpdateAreaStatus, 1, 16},
    {"SectorErase", reply(0x10, 0x05, {0x00, 0x00, 0x01, 0x00}), SectorErase, 0, 128},
    {"SectorUpdate", reply(0x30, 0x06, {0x04, 0x03, 0x7F, 0x7F}), SectorUpdate, 4, 0xFFFF},
    {"SectorEraseAndUpdate", reply(0x10, 0x07, {0x05, 0x00, 0x00, 0x01}), SectorEraseAndUpdate, 5,
     1},
    {"AllChecksumVerify", reply(0x10, 0x09, {0x01}), AllChecksumVerify, 1},
    {"UpdateModeEntry", reply(0x10, 0x0A, {0x01, 0x06}), UpdateModeEntry, 6},
    {"LowNibbleOfStatusIgnored", reply(0x1F, 0x09, {0x01}), AllChecksumVerify, 1},
    // Bulk replies in both forms.
    {"MetaDataWithCount", bulkReply(true, 0x02, {0x01, 0x05}), MetaData, 1, {}, {}, 0, 0x05},
    {"MetaDataWithoutCount", bulkReply(false, 0x02, {0x00, 0x00, 0x02, 0x06}), MetaData, 2, {},
     {}, 0, 0x06},
    {"MetaDatasWithCount", bulkReply(true, 0x04, {0x03}), MetaDatas, 3},
    {"MetaDatasWithoutCount", bulkReply(false, 0x04, {0x00, 0x00, 0x04}), MetaDatas, 4},
    {"DataPacketWithCount", bulkReply(true, 0x06, {0x00, 0x00, 0x02, 0x2C}), UpdateDataPacket, 0,
     {}, {}, 0, {}, 300},
    {"DataPacketWithoutCount", bulkReply(false, 0x06, {0x00, 0x00, 0x07, 0x00, 0x00, 0x01}),
     UpdateDataPacket, 7, {}, {}, 0, {}, 1},
    // Wrong lengths: the reply is taken, its fields are not; one of a fixed
    // layout is garbled and counts as a failure, whatever its result byte.
    {"ModelNameOneShort", reply(0x10, 0x01, concat({0x03}, text("QK20", 15))), ModelName, 1},
    {"ModelNameOneLong", reply(0x10, 0x01, concat({0x00}, text("QK20", 17))), ModelName, 1},
    {"VersionOf25BytesHasNoEntry", versionReply(0, 15), VersionNumber, 0},
    {"VersionWithoutResult", reply(0x10, 0x02, {}), VersionNumber, 0},
    {"AreaSettingOf12Bytes", reply(0x10, 0x03, {0x00, 0x00, 0x10}), UpdateAreaSetting, 1},
    {"AreaStatusOneShort", reply(0x10, 0x04, Bytes(10, 0x00)), UpdateAreaStatus, 1},
    {"SectorEraseOneLong", reply(0x10, 0x05, {0x00, 0x00, 0x00, 0x01, 0x00}), SectorErase, 1},
    {"SectorUpdateOneLong", reply(0x10, 0x06, {0x00, 0x00, 0x00, 0x01, 0x00}), SectorUpdate, 1},
    {"EraseAndUpdateOneLong", reply(0x10, 0x07, {0x00, 0x00, 0x00, 0x01, 0x00}),
     SectorEraseAndUpdate, 1},
    {"ChecksumVerifyOneLong", reply(0x10, 0x09, {0x00, 0x00}), AllChecksumVerify, 1},
    {"ModeEntryOneShort", reply(0x10, 0x0A, {0x00}), UpdateModeEntry, 1},
    {"BulkWithoutResult", bulkReply(true, 0x04, {}), MetaDatas, 0},
    {"BulkWithoutStatus", bulkReply(true, 0x02, {0x01}), MetaData, 1},
    {"BulkPacketNumberCutShort", bulkReply(true, 0x06, {0x01, 0x00, 0x02}), UpdateDataPacket, 1},
    // Dropped.
    {"Code08", reply(0x10, 0x08, {0x00, 0x00}), 0},
    {"UnknownCode", reply(0x10, 0x0B, {0x00}), 0},
    {"CodeZero", reply(0x10, 0x00, {0x00}), 0},
    {"WrongAddressByte",
     {0xF0, UpdaterProtocol::kMakerId, 0x30, 0x3E, 0x15, 0x00, 0x70, 0x03, 0, 0, 0, 0, 0xF7}, 0},
    {"OtherMakerId", {0xF0, 0x41, 0x10, 0x3E, 0x14, 0x00, 0x70, 0x09, 0x00, 0xF7}, 0},
    {"NoStart", {0xF1, UpdaterProtocol::kMakerId, 0x10, 0x3E, 0x14, 0x00, 0x70, 0x09, 0x00, 0xF7},
     0},
    {"WrongModelByte",
     {0xF0, UpdaterProtocol::kMakerId, 0x10, 0x3F, 0x14, 0x00, 0x70, 0x09, 0x00, 0xF7}, 0},
    {"StatusOfAnotherKind", reply(0x50, 0x09, {0x00}), 0},
    {"Empty", {}, 0},
    {"OnlyStart", {0xF0}, 0},
    {"SevenBytes", {0xF0, UpdaterProtocol::kMakerId, 0x10, 0x3E, 0x14, 0x00, 0x70}, 0},
    {"BulkOfNineBytes", {0xF0, UpdaterProtocol::kMakerId, 0x20, 0x3E, 0x14, 0x00, 0x70, 0x04, 0xF7},
     0},
    {"BulkWrongAddress",
     {0xF0, UpdaterProtocol::kMakerId, 0x00, 0x3E, 0x00, 0x04, 0x14, 0x00, 0x71, 0x04, 0x00, 0xF7},
     0},
    {"BulkShortFormAddressAtSix",
     {0xF0, UpdaterProtocol::kMakerId, 0x20, 0x3E, 0x00, 0x04, 0x14, 0x00, 0x70, 0x04, 0x00, 0xF7},
     0},
    {"BulkUnknownCode", bulkReply(true, 0x03, {0x00, 0x00}), 0},
    {"BulkStatusWithBit6",
     {0xF0, UpdaterProtocol::kMakerId, 0x40, 0x3E, 0x14, 0x00, 0x70, 0x04, 0x00, 0x00, 0x00, 0xF7},
     0},
    // The mixer's meter messages share the first address byte only.
    {"MeterMessage",
     concat({0xF0, UpdaterProtocol::kMakerId, 0x10, 0x3E, 0x14, 0x02, 0x02, 0x02},
            concat(Bytes(33, 0x10), {0xF7})),
     0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Replies, ReplyDecode, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplyDecode, VersionEntriesCarryNameAndVersion) {
  const Bytes message = versionReply(2, 0);
  // 9 bytes of framing, one result byte and two entries of 16 make 42. This is checked first
  // because the decode below is passed 42 as the length.
  ASSERT_EQ(message.size(), 42u);
  const UpdaterReply decoded = UpdaterReply::decode(VersionNumber, message.data(), 42);
  ASSERT_EQ(decoded.versions.size(), 2);
  EXPECT_EQ(decoded.versions[0], (DeviceVersionEntry{"MAIN", "V1.50.6"}));
  EXPECT_EQ(decoded.versions[1], (DeviceVersionEntry{"DICE", "V1.50.6"}));
}

TEST(ReplyDecode, AreaStatusCarriesSizeAndChecksum) {
  const Bytes message =
      reply(0x10, 0x04, {0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x01, 0x25});
  const UpdaterReply decoded = UpdaterReply::decode(UpdateAreaStatus, message.data(), 20);
  EXPECT_EQ(decoded.sectorNumber, 16);
  // Five groups of seven bits: 00 00 00 20 00 is 0x20 * 128 = 4096. The checksum has two groups,
  // 01 25, which is 128 + 37 = 0xA5.
  EXPECT_EQ(decoded.sectorSize, 4096u);
  EXPECT_EQ(decoded.checksum, 0xA5);
}

TEST(ReplyDecode, MeterMessageLeavesTheVersionsAlone) {
  // Bytes 5 and 6 differ from a version reply's only in the address; taken
  // for one, it would replace the device's versions with two made-up entries.
  const Bytes meter = concat({0xF0, UpdaterProtocol::kMakerId, 0x10, 0x3E, 0x14, 0x02, 0x02, 0x02},
                             concat(Bytes(33, 0x31), {0xF7}));
  // A version reply with two entries has this length too, and byte 7 holds 0x02, the version code,
  // so neither length nor code tells the two apart.
  ASSERT_EQ(meter.size(), 42u);
  EXPECT_FALSE(ParameterChange::checkHeader(meter.data(), int(meter.size()), nullptr));
  RecordingEngine engine;
  SysExTranslator translator(&engine);
  EXPECT_FALSE(translator.read(meter.data(), int(meter.size())));
  EXPECT_TRUE(engine.replies.empty());
}

// The status byte makes the difference: 0x30 is a request and 0x10 a change, with the rest of the
// message the same.
TEST(ReplyDecode, CheckHeaderTellsRequestFromChange) {
  bool isRequest = false;
  const Bytes request = reply(0x30, 0x09, {0x00});
  EXPECT_TRUE(ParameterChange::checkHeader(request.data(), int(request.size()), &isRequest));
  EXPECT_TRUE(isRequest);
  const Bytes change = reply(0x10, 0x09, {0x00});
  // isRequest still holds true from the call before, so checkHeader() has to write false as well
  // as true.
  EXPECT_TRUE(ParameterChange::checkHeader(change.data(), int(change.size()), &isRequest));
  EXPECT_FALSE(isRequest);
}

// The message holds result 1, so a result of 0 shows that decode() took nothing from it for these
// ids.
TEST(ReplyDecode, CommandsWithoutReplyDecodeToNothing) {
  const Bytes message = reply(0x10, 0x09, {0x01});
  for (int id : {0, int(PortSearch), int(UpdateModeExit), 15, -1}) {
    const UpdaterReply decoded = UpdaterReply::decode(id, message.data(), int(message.size()));
    EXPECT_EQ(decoded.result, 0) << id;
  }
  // 10 is the right length for this layout, so the null pointer is what gets refused, and the
  // result stays 0 instead of the 1 of a garbled reply.
  EXPECT_EQ(UpdaterReply::decode(AllChecksumVerify, nullptr, 10).result, 0);
}

TEST(ReplyDecode, ExampleRepliesAreAllRecognised) {
  RecordingEngine engine;
  SysExTranslator translator(&engine);
  for (const Bytes& message : updatertest::exampleReplies()) {
    EXPECT_TRUE(translator.read(message.data(), int(message.size())));
  }
}

}  // namespace

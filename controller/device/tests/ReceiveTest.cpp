// How the async handler joins received deliveries into messages and
// dispatches them, with the QK20 model plug-in's own codec.

#include <AsyncHandler.h>
#include <MakerConfig.h>
#include <MemAPIFactory.h>
#include <ModelInterfaces.h>
#include <ModelLib/SmdDataSet.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RecordingHandlerObserver.h"
#include "ReplyExamples.h"
#include "mixer/MixerMemory.h"
#include "mixer/MixerReplyEncoder.h"

namespace devicetest {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The count must not exceed the size of the bytes. head(b, n) and tail(b, n) together give b
// again, which the tests use to cut a message in two.
Bytes head(const Bytes& bytes, size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + count);
}

Bytes tail(const Bytes& bytes, size_t from) {
  return Bytes(bytes.begin() + from, bytes.end());
}

// Complete replies looked up by their titles. The two text lines below are what
// RecordingHandlerObserver writes for the version and the levels; the port status and the bulk
// chunk leave no line there.
const Bytes kVersion = protocoltest::replyMessage("system 70: version");
const Bytes kLevels = protocoltest::replyMessage("status 02: meter levels");
const Bytes kPortStatus = protocoltest::replyMessage("system 03: port status");
const Bytes kChunk2 = protocoltest::replyMessage("bulk: chunk 2");
const std::string kVersionLine = "version V1.00";
const std::string kLevelsLine = "levels 128 16383";

// Gives each test a new handler on a QK20 memory, with one observer registered in all three roles,
// so that lines of different kinds land in one list in the order they were dispatched.
class Receive : public testing::Test {
 protected:
  void SetUp() override {
    int index = -1;
    mem = factory.create(DEVICE_TEST_VENDOR_ID, DEVICE_TEST_QK20_PRODUCT_ID, index);
    ASSERT_NE(mem, nullptr);
    handler = std::make_unique<AsyncHandler>(mem);
    ASSERT_TRUE(handler->registerStatusObserver(&observer));
    ASSERT_TRUE(handler->registerMeterObserver(&observer));
    ASSERT_TRUE(handler->registerFunctionObserver(&observer));
  }
  void TearDown() override {
    // The handler was built on mem and must be gone before mem is deleted.
    handler.reset();
    deleteMemAPI(mem);
  }
  // Stands in for the port: the bytes go straight into the handler's receive entry, so no port has
  // to be open.
  void deliver(const Bytes& bytes) {
    handler->notifyBulkPortEvent(bytes.data(), int(bytes.size()));
  }

  MemAPIFactory factory{""};
  IMemAPI* mem = nullptr;
  std::unique_ptr<AsyncHandler> handler;
  RecordingHandlerObserver observer;
};

// One row of the table: the deliveries in order, the lines they must lead to, and the bytes the
// handler must still hold after the last one.
struct ReceiveCase {
  const char* name;
  std::vector<Bytes> deliveries;
  std::vector<std::string> dispatched;
  Bytes pending;
};

class ReceiveTable : public Receive, public testing::WithParamInterface<ReceiveCase> {};

TEST_P(ReceiveTable, DispatchesWhatIsCompleteAndKeepsOnlyAnUnfinishedMessage) {
  for (const Bytes& delivery : GetParam().deliveries) deliver(delivery);
  EXPECT_EQ(observer.lines, GetParam().dispatched);
  EXPECT_EQ(handler->pendingBytes(), GetParam().pending);
}

// The first row cuts the version into bytes 0 to 2, 3 to 8 and the rest, and expects one line. An
// F7 with no message open is garbage like the other bytes. A new F0 drops the five bytes of levels
// kept before it, so only the version comes out. In the last row the final F7 is missing, so
// everything up to it stays pending and nothing is dispatched.
INSTANTIATE_TEST_SUITE_P(
    Table, ReceiveTable,
    testing::Values(
        ReceiveCase{"MessageInThreePieces",
                    {head(kVersion, 3), Bytes(kVersion.begin() + 3, kVersion.begin() + 9),
                     tail(kVersion, 9)},
                    {kVersionLine},
                    {}},
        ReceiveCase{"GarbageThenAMessage",
                    {concat({{0x00, 0x7F, 0xF7, 0x12}, kVersion})},
                    {kVersionLine},
                    {}},
        ReceiveCase{"GarbageAloneIsDropped", {Bytes(5000, 0x11), {0xF7, 0x00}}, {}, {}},
        ReceiveCase{"TwoAndAHalfMessages",
                    {concat({kVersion, kLevels, head(kVersion, 6)})},
                    {kVersionLine, kLevelsLine},
                    head(kVersion, 6)},
        ReceiveCase{"TheHalfMessageIsFinishedByTheNextDelivery",
                    {concat({kVersion, head(kLevels, 6)}), concat({tail(kLevels, 6), kVersion})},
                    {kVersionLine, kLevelsLine, kVersionLine},
                    {}},
        ReceiveCase{"UnhandledTypesAreStillConsumed",
                    {concat({kPortStatus, kChunk2, kVersion})},
                    {kVersionLine},
                    {}},
        ReceiveCase{
            "AnF0RestartsAnUnfinishedMessage", {head(kLevels, 5), kVersion}, {kVersionLine}, {}},
        ReceiveCase{"BytesWithoutF0OrF7AppendToTheUnfinishedMessage",
                    {head(kVersion, 2), Bytes(kVersion.begin() + 2, kVersion.end() - 1)},
                    {},
                    Bytes(kVersion.begin(), kVersion.end() - 1)}),
    [](const testing::TestParamInfo<ReceiveCase>& info) { return std::string(info.param.name); });

TEST_F(Receive, AnUnfinishedMessageAboveTheCapIsDroppedAndTheNextF0Resynchronises) {
  const Bytes filler(64 * 1024, 0x01);
  deliver({0xF0});
  // Counts the F0 and then 65536 bytes for each filler: 1, 65537, 131073 and so on. The loop stops
  // after the first delivery that takes the total above the cap, and by then the handler must have
  // dropped it all.
  size_t kept = 1;
  while (kept <= AsyncHandler::kMaxPendingMessage) {
    deliver(filler);
    kept += filler.size();
  }
  EXPECT_TRUE(handler->pendingBytes().empty());
  // The rest of the runaway message is garbage now.
  deliver(concat({filler, {0xF7}}));
  EXPECT_TRUE(handler->pendingBytes().empty());
  deliver(kVersion);
  EXPECT_EQ(observer.lines, std::vector<std::string>{kVersionLine});
}

// Removing the status observer leaves the meter observer in place. The version and HDMI replies
// then reach nobody, and the levels that follow in the same delivery must still be dispatched.
TEST_F(Receive, AVersionWithoutStatusObserversIsReleased) {
  ASSERT_TRUE(handler->unregisterStatusObserver(&observer));
  deliver(concat({kVersion, protocoltest::replyMessage("status 05: HDMI information"), kLevels}));
  EXPECT_EQ(observer.lines, std::vector<std::string>{kLevelsLine});
}

// An all-data dump as a QK20 sends it: the file its memory writes.
Bytes mixersAllData() {
  sim::mixer::MixerMemory memory(smd_DataSet_QK20, 1);
  return sim::mixer::MixerReplyEncoder(model_config::kMakerMidiId, false)
      .bulkDump(3, memory.chunkFile(3), std::nullopt);
}

// Deliveries cut anywhere dispatch and keep what one delivery of the whole
// stream does, which splits it from its start: over streams of messages,
// garbage, stray F7s and messages an F0 cuts short.
TEST_F(Receive, PiecesCutAnywhereGiveWhatTheWholeStreamGives) {
  const Bytes parts[] = {kVersion, kLevels,          kPortStatus,    {0x11, 0x22},
                         {0xF7},   head(kLevels, 7), mixersAllData()};
  // The fixed seed makes the rounds the same on each run, so the round and cut printed by a
  // failure can be reproduced.
  std::mt19937 random(5);
  for (int round = 0; round < 40; ++round) {
    Bytes stream;
    // Eight parts are drawn with repeats, so a cut-off levels message may be followed by garbage,
    // a stray F7 or a new F0.
    for (int i = 0; i < 8; ++i) {
      const Bytes& part = parts[random() % std::size(parts)];
      stream.insert(stream.end(), part.begin(), part.end());
    }
    // Declared outside the inner block because its lines are compared after the handler that
    // filled them is gone.
    RecordingHandlerObserver whole;
    {
      AsyncHandler oneDelivery(mem);
      ASSERT_TRUE(oneDelivery.registerStatusObserver(&whole));
      ASSERT_TRUE(oneDelivery.registerMeterObserver(&whole));
      oneDelivery.notifyBulkPortEvent(stream.data(), int(stream.size()));
      const Bytes& kept = oneDelivery.pendingBytes();
      // The bytes still pending are added as a last line, so one comparison covers both what was
      // dispatched and what was kept.
      whole.lines.push_back("pending " + std::string(kept.begin(), kept.end()));
    }
    observer.lines.clear();
    // One piece size from 1 to 600 holds for the whole round, and the last piece takes what is
    // left: 1000 bytes cut by 300 give 300, 300, 300 and 100.
    const auto cut = size_t(1 + random() % 600);
    for (size_t begin = 0; begin < stream.size(); begin += cut) {
      deliver(Bytes(stream.begin() + long(begin),
                    stream.begin() + long(std::min(stream.size(), begin + cut))));
    }
    const Bytes& kept = handler->pendingBytes();
    observer.lines.push_back("pending " + std::string(kept.begin(), kept.end()));
    EXPECT_EQ(observer.lines, whole.lines) << round << " cut " << cut;
    // The next round starts with nothing kept.
    deliver({0xF7});
  }
}

// The first dump arrives with the handler's default setting and gives "dirty cleared" and "all
// data". After the switch the same dump gives only the second "all data".
TEST_F(Receive, AllDataWithoutClearingDirtyIsOnlyAnnounced) {
  const Bytes allData = mixersAllData();
  deliver(allData);
  handler->setClearDirtyIfReceiveAllData(false);
  deliver(allData);
  EXPECT_EQ(observer.lines, (std::vector<std::string>{"dirty cleared", "all data", "all data"}));
}

// A dump the memory refuses (the example's file lacks the "All" chunks) is
// not announced: the memory is not synchronised by it.
TEST_F(Receive, AnAllDataDumpTheMemoryRefusesIsNotAnnounced) {
  deliver(protocoltest::replyMessage("bulk: all data"));
  EXPECT_TRUE(observer.lines.empty());
}

// Without an open port both ways of sending return false. Opening with a null port is refused, and
// so is closing when nothing was opened.
TEST_F(Receive, CommandsBeforeAPortIsOpenAreNotSent) {
  EXPECT_FALSE(handler->sendCommand(CMD_GET_VERSION, nullptr, 0));
  uint8_t bytes[] = {0xF0, 0xF7};
  EXPECT_FALSE(handler->sendData(bytes, sizeof bytes));
  EXPECT_FALSE(handler->openPort(nullptr));
  EXPECT_FALSE(handler->closePort());
}

// A handler built on a null memory interface has nothing to split messages with. A complete
// version message must then leave neither a line nor pending bytes.
TEST(ReceiveWithoutProtocol, BytesAreDroppedAndCommandsRefused) {
  AsyncHandler handler(nullptr);
  RecordingHandlerObserver observer;
  handler.registerStatusObserver(&observer);
  handler.notifyBulkPortEvent(kVersion.data(), int(kVersion.size()));
  EXPECT_TRUE(observer.lines.empty());
  EXPECT_TRUE(handler.pendingBytes().empty());
  EXPECT_FALSE(handler.sendCommand(CMD_GET_VERSION, nullptr, 0));
}

}  // namespace
}  // namespace devicetest

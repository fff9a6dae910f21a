// How the mixer joins the computer's pieces and how its own messages reach
// the computer: delivery sizes and the fault switches.

#include "MixerFixture.h"

namespace mixertest {
namespace {

// The request with 10 in place of 30 and one data byte added before F7. Its length of nine bytes
// is what the split, limit and truncation tests below count on.
const Bytes kModelIdAnswer = {0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x05, 0x00, 0xF7};

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

using MixerReassembly = MixerFixture;

TEST_F(MixerReassembly, AMessageInOneBytePiecesIsAnswered) {
  send(kGetModelId, 1);
  settle();
  EXPECT_EQ(recorder.takeBytes(), kModelIdAnswer);
}

TEST_F(MixerReassembly, BytesBetweenMessagesAreDropped) {
  // The F7 in the first run and the one at the end belong to no message, so they must neither
  // produce an answer nor disturb the requests around them.
  send(joined({{0x00, 0x7F, 0xF7}, kGetModelId, {0x01, 0x02}, kGetModelId, {0xF7}}));
  settle();
  EXPECT_EQ(recorder.takeBytes(), joined({kModelIdAnswer, kModelIdAnswer}));
}

TEST_F(MixerReassembly, AnF0InsideAMessageStartsItAgain) {
  // The first four bytes are given up when the second F0 arrives, so only one answer is expected.
  send(joined({{0xF0, M, 0x30, 0x3E}, kGetModelId}));
  settle();
  EXPECT_EQ(recorder.takeBytes(), kModelIdAnswer);
}

TEST_F(MixerReassembly, AMessageWithoutEndIsDroppedOnceTooLong) {
  Bytes endless = {0xF0, M, 0x10, 0x3E, 0x14, 0x01};
  // This makes 6 + 2097152 bytes with no F7 among them. The F7 sent next would complete the
  // message if the mixer were still collecting it; instead it must be ignored and the request
  // after it answered normally.
  endless.resize(endless.size() + (2 << 20), 0x00);
  send(endless);
  send({0xF7});
  send(kGetModelId);
  settle();
  EXPECT_EQ(recorder.takeBytes(), kModelIdAnswer);
}

using MixerDelivery = MixerFixture;

TEST_F(MixerDelivery, AllDataArrivesInDeliveriesOfAtMost2048Bytes) {
  send(kRequestAllData);
  settle();
  const std::vector<Delivery> deliveries = recorder.take();
  ASSERT_GT(deliveries.size(), 1u);
  Bytes message;
  for (const Delivery& delivery : deliveries) {
    EXPECT_LE(delivery.bytes.size(), 2048u);
    message.insert(message.end(), delivery.bytes.begin(), delivery.bytes.end());
  }
  // Every delivery but the last has to be full, so a message is cut only where the limit forces
  // it.
  for (size_t i = 0; i + 1 < deliveries.size(); ++i) EXPECT_EQ(deliveries[i].bytes.size(), 2048u);
  ASSERT_GT(message.size(), 12u);
  EXPECT_EQ(message[0], 0xF0);
  EXPECT_EQ(message[1], M);
  EXPECT_EQ(message.back(), 0xF7);
  // A single F7 shows that the joined deliveries hold one message and nothing after it.
  EXPECT_EQ(std::count(message.begin(), message.end(), 0xF7), 1);
}

TEST_F(MixerDelivery, AnswersDueTogetherShareADelivery) {
  send(joined({kGetModelId, kGetModelId}));
  settle();
  const std::vector<Delivery> deliveries = recorder.take();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].bytes, joined({kModelIdAnswer, kModelIdAnswer}));
}

TEST_F(MixerDelivery, NothingIsSentWhileDetached) {
  mixer->connect({});
  send(kGetModelId);
  ASSERT_TRUE(mixer->turnKnob(233, 0, 1));
  // Whatever is due is processed before reconnecting. The second settle below then shows that the
  // answer and the knob message were dropped, not held back for the new connection.
  settle();
  mixer->connect(recorder.function());
  settle();
  EXPECT_TRUE(recorder.take().empty());
}

using MixerFault = MixerFixture;

TEST_F(MixerFault, SplitPointsStartNewDeliveries) {
  // The offsets are given out of order on purpose of coverage: the nine bytes are still cut at 3
  // and then at 6.
  mixer->setFaults({.splitAt = {6, 3}});
  send(kGetModelId);
  settle();
  const std::vector<Delivery> deliveries = recorder.take();
  ASSERT_EQ(deliveries.size(), 3u);
  EXPECT_EQ(deliveries[0].bytes, (Bytes{0xF0, M, 0x10}));
  EXPECT_EQ(deliveries[1].bytes, (Bytes{0x3E, 0x14, 0x00}));
  EXPECT_EQ(deliveries[2].bytes, (Bytes{0x05, 0x00, 0xF7}));
}

TEST_F(MixerFault, ASmallerDeliveryLimitCutsEveryMessage) {
  mixer->setFaults({.deliveryLimit = 4});
  send(kGetModelId);
  settle();
  const std::vector<Delivery> deliveries = recorder.take();
  ASSERT_EQ(deliveries.size(), 3u);
  // Nine bytes under a limit of 4 give deliveries of 4, 4 and 1.
  EXPECT_EQ(deliveries[2].bytes, (Bytes{0xF7}));
}

TEST_F(MixerFault, GarbageGoesBeforeEachMessage) {
  mixer->setFaults({.garbage = {0x01, 0xF7, 0x55}});
  EXPECT_EQ(exchange(joined({kGetModelId, kGetModelId})),
            joined({{0x01, 0xF7, 0x55}, kModelIdAnswer, {0x01, 0xF7, 0x55}, kModelIdAnswer}));
}

TEST_F(MixerFault, AForeignMakerIdReplacesTheMakersOwn) {
  mixer->setFaults({.makerId = 0x43});
  EXPECT_EQ(exchange(kGetModelId), (Bytes{0xF0, 0x43, 0x10, 0x3E, 0x14, 0x00, 0x05, 0x00, 0xF7}));
}

TEST_F(MixerFault, ABadChecksumIsOneOff) {
  mixer->setFaults({.badChecksum = true});
  // The dump goes in with its right checksum, 1D, so it is stored; the fault touches only what the
  // mixer sends, and the answer carries 1E.
  send(chunk2Dump());
  Bytes expected = chunk2Dump();
  expected[expected.size() - 2] = 0x1E;
  EXPECT_EQ(exchange(kRequestChunk2), expected);
}

TEST_F(MixerFault, TruncationCutsTheEnd) {
  mixer->setFaults({.truncateBy = 2});
  // Nine bytes less two leaves seven, so the F7 is lost along with the last data byte.
  EXPECT_EQ(exchange(kGetModelId), (Bytes{0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x05}));
}

TEST_F(MixerFault, SilenceOnTheVersionRequestOnly) {
  mixer->setFaults({.silentOnVersion = true});
  EXPECT_EQ(exchange(joined({kGetVersion, kGetModelId})), kModelIdAnswer);
  // An empty set of faults replaces the earlier one, and the version request is answered again.
  mixer->setFaults({});
  EXPECT_FALSE(exchange(kGetVersion).empty());
}

TEST_F(MixerFault, AnswersWaitTheReplyDelayOnThePlatformClock) {
  mixer->setFaults({.replyDelayNanos = 30 * kMs});
  const uint64_t sent = platform::clock::nowNanos();
  send(kGetModelId);
  // Virtual time stops one nanosecond short of the delay, so the answer must not be there yet; the
  // single nanosecond that follows releases it.
  platform::clock::advance(30 * kMs - 1);
  EXPECT_TRUE(recorder.take().empty());
  platform::clock::advance(1);
  const std::vector<Delivery> deliveries = recorder.take();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].bytes, kModelIdAnswer);
  EXPECT_EQ(deliveries[0].time, sent + 30 * kMs);
}

TEST_F(MixerFault, AKnobTurnDoesNotOvertakeADelayedAnswer) {
  mixer->setFaults({.replyDelayNanos = 30 * kMs});
  send(kGetModelId);
  ASSERT_TRUE(mixer->turnKnob(264, 0, 1));
  platform::clock::advance(30 * kMs);
  // The knob message is queued behind the answer although it was caused later without any delay of
  // its own being needed. Its id 264 is 2 * 128 + 8, hence the groups 02 08, and the value 1 is
  // the last byte before F7.
  EXPECT_EQ(recorder.takeBytes(), joined({kModelIdAnswer,
                                          {0xF0, M, 0x10, 0x3E, 0x14, 0x01, 0x01, 0x00, 0x02, 0x08,
                                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xF7}}));
}

}  // namespace
}  // namespace mixertest

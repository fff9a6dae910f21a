// Cutting a received byte stream into messages.

#include <ModelProtocol/SysExTranslator.h>
#include <gtest/gtest.h>

#include <vector>

#include "support/HostReceiveLoop.h"
#include "support/ReplyExamples.h"

using mixer_protocol::SysExTranslator;
using protocoltest::Bytes;

namespace {

// Checks how split finds one message, from F0 to F7, in a buffer, and how the receive loop uses it
// on a stream that arrives in pieces. The table covers single calls. The stream tests build a mix
// of messages and garbage, cut it in many places, deliver the pieces through HostReceiveLoop and
// expect the same messages each time. What the loop keeps between deliveries is checked through
// kept().
struct SplitCase {
  const char* name;
  Bytes buffer;
  uint32_t from;
  bool found;
  uint32_t start;
  uint32_t length;
};

TEST(ProtocolSplit, Cases) {
  // When nothing is found, start still reports where to go on: at the unfinished F0 (2 in the
  // garbage case) or, without one, at from, even when from lies beyond the buffer. With a second
  // F0 before the F7, the message starts at the later one.
  const SplitCase cases[] = {
      {"stray F7 before a message", {0x01, 0xF7, 0xF0, 0x11, 0x22, 0xF7}, 0, true, 2, 4},
      {"a second F0 restarts", {0xF0, 0x11, 0xF0, 0x11, 0x22, 0xF7}, 0, true, 2, 4},
      {"incomplete", {0xF0, 0x11, 0x22}, 0, false, 0, 0},
      {"incomplete after garbage", {0x05, 0x06, 0xF0, 0x11}, 0, false, 2, 0},
      {"no F0 at all", {0x05, 0x06, 0xF7, 0x07}, 1, false, 1, 0},
      {"from at size", {0xF0, 0xF7}, 2, false, 2, 0},
      {"from beyond size", {0xF0, 0xF7}, 9, false, 9, 0},
      {"from past an F0", {0xF0, 0x11, 0xF7, 0xF0, 0x22, 0xF7}, 1, true, 3, 3},
      {"shortest message", {0xF0, 0xF7}, 0, true, 0, 2},
      {"first of two", {0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7}, 0, true, 0, 3},
      {"second of two", {0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7}, 3, true, 3, 3},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both outputs begin with values no case expects, so start must be written on every call,
    // while length must still be 777 when nothing is found.
    uint32_t start = 12345;
    uint32_t length = 777;
    EXPECT_EQ(
        SysExTranslator::split(start, length, c.from, c.buffer.data(), uint32_t(c.buffer.size())),
        c.found);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(length, c.found ? c.length : 777u);
  }
}

// Messages of every size class with garbage, stray ends and an abandoned start
// between them; the stream yields exactly the messages.
struct MixedStream {
  Bytes bytes;
  std::vector<Bytes> messages;
};

MixedStream mixedStream() {
  MixedStream stream;
  auto garbage = [&](std::initializer_list<uint8_t> bytes) {
    stream.bytes.insert(stream.bytes.end(), bytes);
  };
  // Adds to both the stream and the expected list; garbage() adds to the stream alone.
  auto message = [&](const Bytes& bytes) {
    stream.bytes.insert(stream.bytes.end(), bytes.begin(), bytes.end());
    stream.messages.push_back(bytes);
  };
  using protocoltest::replyMessage;
  garbage({0x01, 0x02, 0xF7});
  message(replyMessage("memory 01: value"));
  message(replyMessage("system 03: port status"));
  garbage({0xF0, 0x11, 0x22});  // abandoned: the next F0 restarts
  message(replyMessage("bulk: all data with request id"));
  garbage({0x7F, 0xF7, 0xF7});
  message(replyMessage("status 02: meter levels"));
  // The stream has to end on a complete message, since the tests below expect the loop to keep
  // nothing.
  message({0xF0, 0xF7});
  return stream;
}

std::vector<Bytes> deliverInPieces(const Bytes& stream, const std::vector<size_t>& cuts,
                                   protocoltest::HostReceiveLoop& loop) {
  std::vector<Bytes> found;
  auto collect = [&](const uint8_t* bytes, uint32_t length) {
    // The bytes are copied at once, as piece is destroyed at the end of each round.
    found.emplace_back(bytes, bytes + length);
  };
  size_t begin = 0;
  // Cuts are end positions in rising order. The last must be the stream's size, or the tail is
  // never delivered; two equal cuts give an empty piece.
  for (size_t cut : cuts) {
    // Each piece is its own block, so a read past it shows under ASan.
    const Bytes piece(stream.begin() + long(begin), stream.begin() + long(cut));
    loop.deliver(piece.data(), uint32_t(piece.size()), collect);
    begin = cut;
  }
  return found;
}

TEST(ProtocolSplit, StreamCutAtAnyPointYieldsTheSameMessages) {
  const MixedStream stream = mixedStream();
  // Both ends are included, so an empty first and an empty second delivery are tried as well.
  for (size_t cut = 0; cut <= stream.bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    protocoltest::HostReceiveLoop loop;
    EXPECT_EQ(deliverInPieces(stream.bytes, {cut, stream.bytes.size()}, loop), stream.messages);
    EXPECT_TRUE(loop.kept().empty());
  }
}

TEST(ProtocolSplit, StreamInSmallPiecesYieldsTheSameMessages) {
  const MixedStream stream = mixedStream();
  for (size_t piece : {1, 2, 3, 7, 19, 64, 2048}) {
    SCOPED_TRACE(piece);
    std::vector<size_t> cuts;
    // The strict comparison keeps the stream's size out, as it is added once below; a piece longer
    // than the stream leaves a single delivery.
    for (size_t cut = piece; cut < stream.bytes.size(); cut += piece) cuts.push_back(cut);
    cuts.push_back(stream.bytes.size());
    protocoltest::HostReceiveLoop loop;
    EXPECT_EQ(deliverInPieces(stream.bytes, cuts, loop), stream.messages);
    EXPECT_TRUE(loop.kept().empty());
  }
}

TEST(ProtocolSplit, IncompleteMessageWaitsFromItsStart) {
  const Bytes message = protocoltest::replyMessage("memory 01: value");
  Bytes delivery = {0x01, 0x02};
  delivery.insert(delivery.end(), message.begin(), message.begin() + 5);
  protocoltest::HostReceiveLoop loop;
  int found = 0;
  loop.deliver(delivery.data(), uint32_t(delivery.size()),
               [&](const uint8_t*, uint32_t) { ++found; });
  EXPECT_EQ(found, 0);
  // The two garbage bytes are dropped and the five message bytes stay, ready for the rest to be
  // appended.
  EXPECT_EQ(loop.kept(), Bytes(message.begin(), message.begin() + 5));
}

}  // namespace

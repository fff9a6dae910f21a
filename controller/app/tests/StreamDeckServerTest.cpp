// The Stream Deck server against clients that misbehave, over real sockets on
// the loopback: a frame far too big, a flood, a client that never reads, and
// connections opened and closed in a row. The server's user answers each
// message with a reply of its own; the waits run the event loop until what
// is awaited has happened (bounded in real time, which only the sockets
// take).

#include <StreamDeckServer.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWebSocket>

#include "RawWebSocketClient.h"

namespace {

using apptest::pumpUntil;
using apptest::RawClient;

// The slot connected in SetUp() records each message in received_ in order of arrival and, from
// inside the same signal, sends reply_ back. Tests change reply_ between messages to steer the
// answer; while it is empty the server stays silent.
class StreamDeckServerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does;
    // static storage ensures that.
    static int argc = 1;
    static char name[] = "app_streamdeck_server_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
  }

  void SetUp() override {
    // Port 0 lets the system choose a free port, so tests must read the real one from
    // server_.port().
    ASSERT_TRUE(server_.listenOn(0));
    QObject::connect(&server_, &StreamDeckServer::textMessageReceived, [this](const QString& text) {
      received_.append(text);
      if (!reply_.isEmpty()) server_.send(reply_);
    });
  }

  // Every socket the server let go of deleted.
  void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // Counts the server's own sockets, not the tests' clients, which are not its children. Call
  // settle() first: a socket given to deleteLater() remains a child until its deferred delete is
  // processed.
  int socketsHeld() { return int(server_.findChildren<QWebSocket*>().size()); }

  StreamDeckServer server_;
  QStringList received_;
  QString reply_;
};

TEST_F(StreamDeckServerTest, ListensOnTheLocalHostOnlyAndKeepsItsPortWhenAnotherIsTaken) {
  EXPECT_EQ(server_.host(), QStringLiteral("127.0.0.1"));
  EXPECT_TRUE(server_.isListening());
  const int port = server_.port();
  EXPECT_GT(port, 0);
  StreamDeckServer other;
  // The port is held by server_, so a second listener must fail and not report itself as
  // listening.
  EXPECT_FALSE(other.listenOn(port));
  EXPECT_FALSE(other.isListening());
  // Just outside the range 0 to 65535 on either side. The refusals must leave the running listener
  // on its port.
  EXPECT_FALSE(server_.listenOn(-1));
  EXPECT_FALSE(server_.listenOn(65536));
  EXPECT_EQ(server_.port(), port);
}

TEST_F(StreamDeckServerTest, ATooBigFrameOrMessageClosesOnlyThatConnection) {
  reply_ = QStringLiteral("ok");
  QWebSocket good;
  good.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server_.port())));
  ASSERT_TRUE(pumpUntil([&] { return server_.clientCount() == 1; }));
  // Exactly the largest message taken, then one byte more in one frame.
  const QByteArray largest(int(StreamDeckServer::kMaxIncomingBytes), 'x');
  RawClient raw(quint16(server_.port()));
  ASSERT_TRUE(raw.upgraded());
  ASSERT_TRUE(pumpUntil([&] { return server_.clientCount() == 2; }));
  raw.sendText(largest);
  ASSERT_TRUE(pumpUntil([&] { return received_.size() == 1; }));
  EXPECT_EQ(received_[0].size(), largest.size());
  // One byte over the limit costs this connection only: the count falls from 2 to 1 and received_
  // stays at 1.
  raw.sendText(largest + 'x');
  ASSERT_TRUE(pumpUntil([&] { return server_.clientCount() == 1; }));
  EXPECT_EQ(received_.size(), 1);
  // A frame that says it carries 64 MB, and starts to.
  RawClient huge(quint16(server_.port()));
  ASSERT_TRUE(huge.upgraded());
  ASSERT_TRUE(pumpUntil([&] { return server_.clientCount() == 2; }));
  // The header announces 67,108,864 bytes, but the loop writes at most 8 chunks of 1 MiB. The
  // server therefore has to drop the connection before the frame could be complete.
  huge.writeHeader(64ull << 20);
  const QByteArray chunk(1 << 20, 'y');
  for (int k = 0; k < 8 && huge.isOpen(); ++k) {
    huge.socket().write(chunk);
    // Waits until the chunk has left or the connection is gone, so the loop stops writing soon
    // after the drop.
    pumpUntil([&] { return huge.socket().bytesToWrite() == 0 || !huge.isOpen(); });
  }
  ASSERT_TRUE(pumpUntil([&] { return server_.clientCount() == 1; }));
  EXPECT_EQ(received_.size(), 1);
  settle();
  EXPECT_EQ(socketsHeld(), 1);
  // The good client is still served.
  good.sendTextMessage(QStringLiteral("{}"));
  ASSERT_TRUE(pumpUntil([&] { return received_.size() == 2; }));
  EXPECT_EQ(received_[1], QStringLiteral("{}"));
}

TEST_F(StreamDeckServerTest, AFloodIsHandedOnAFewMessagesPerTurnInOrder) {
  constexpr int kFlood = 20'000;
  RawClient raw(quint16(server_.port()));
  ASSERT_TRUE(raw.upgraded());
  QByteArray flood;
  for (int k = 0; k < kFlood; ++k) {
    const QByteArray text = QByteArray::number(k);
    // Each frame is a final text frame: its first byte, a length byte with the mask bit set, four
    // mask bytes and the digits. The longest text, "19999", has 5 bytes, well under the 125 that a
    // one-byte length can hold; for k = 137 the length byte is 0x83.
    flood.append("\x81", 1).append(char(0x80 | text.size())).append(4, '\0').append(text);
  }
  raw.socket().write(flood);
  // What the loop does next once the flood began: it runs before the flood
  // is through, after at most two turns' share of messages.
  int handedOnBeforeTheNextEvent = -1;
  QObject::connect(&server_, &StreamDeckServer::textMessageReceived, [&] {
    // The fixture's slot was connected first and runs first, so received_ already holds the
    // message here and a size of 1 means the first one. The value -1 stands for not yet begun and
    // -2 for the queued call being on its way; that call then stores the real count.
    if (handedOnBeforeTheNextEvent != -1 || received_.size() != 1) return;
    handedOnBeforeTheNextEvent = -2;
    QMetaObject::invokeMethod(
        &server_, [&] { handedOnBeforeTheNextEvent = int(received_.size()); },
        Qt::QueuedConnection);
  });
  ASSERT_TRUE(pumpUntil([&] { return received_.size() == kFlood; }));
  EXPECT_GE(handedOnBeforeTheNextEvent, 1);
  EXPECT_LE(handedOnBeforeTheNextEvent, 2 * StreamDeckServer::kMessagesPerTurn);
  // ASSERT stops at the first message out of order rather than reporting thousands.
  for (int k = 0; k < kFlood; ++k) ASSERT_EQ(received_[k], QString::number(k)) << k;
  EXPECT_EQ(server_.clientCount(), 1);
}

TEST_F(StreamDeckServerTest, AClientThatNeverReadsIsHeldThenDroppedAtTheLimitOfItsRequests) {
  // A request is 1,032 bytes and its reply 16,384, so unread replies pile up about sixteen times
  // as fast as the requests come in.
  reply_ = QString(16 * 1024, QLatin1Char('r'));
  QWebSocket good;
  good.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server_.port())));
  ASSERT_TRUE(pumpUntil([&] { return server_.clientCount() == 1; }));
  RawClient raw(quint16(server_.port()));
  ASSERT_TRUE(raw.upgraded());
  ASSERT_TRUE(pumpUntil([&] { return server_.clientCount() == 2; }));
  // Far more replies than the loopback's buffers and the limits hold.
  const QByteArray request =
      "{\"event\":\"getSettings\",\"pad\":\"" + QByteArray(1000, 'p') + "\"}";
  // Requests worth twice kMaxWaitingBytes; this ends the loop should the server never drop the
  // client.
  const int mostRequests = int(2 * StreamDeckServer::kMaxWaitingBytes / request.size());
  int sent = 0;
  while (server_.clientCount() == 2 && sent < mostRequests) {
    for (int k = 0; k < 50; ++k) raw.sendText(request);
    sent += 50;
    // Either the batch of 50 has left the client's socket or the server has let the client go. The
    // extra rounds of events below give the server time to act on what arrived.
    pumpUntil([&] { return raw.socket().bytesToWrite() == 0 || server_.clientCount() != 2; });
    for (int k = 0; k < 20; ++k) QCoreApplication::processEvents();
  }
  EXPECT_EQ(server_.clientCount(), 1) << sent << " requests";
  // Answered until its replies piled up, then no more.
  EXPECT_GT(received_.size(), 0);
  // Fewer than a quarter of the requests handed on shows that the server stopped taking them while
  // the connection was still open.
  EXPECT_LT(received_.size(), sent / 4);
  settle();
  EXPECT_EQ(socketsHeld(), 1);
  // The reading client is answered.
  int answers = 0;
  // Only a reply that arrives whole and unchanged is counted.
  QObject::connect(&good, &QWebSocket::textMessageReceived,
                   [&](const QString& text) { answers += text == reply_; });
  good.sendTextMessage(QStringLiteral("{}"));
  EXPECT_TRUE(pumpUntil([&] { return answers == 1; }));
}

TEST_F(StreamDeckServerTest, AClientThatNeverReadsWhatIsSentUnaskedIsDroppedAtTheLimit) {
  RawClient raw(quint16(server_.port()));
  ASSERT_TRUE(raw.upgraded());
  // The server sends to the client that spoke last, so this one must speak once before it can be
  // sent anything. reply_ is empty, so this message itself gets no answer.
  raw.sendText("{}");
  ASSERT_TRUE(pumpUntil([&] { return received_.size() == 1; }));
  const QString mirror(16 * 1024, QLatin1Char('m'));
  qint64 sentBytes = 0;
  // The cap of 64 MiB, 4,096 mirrors of 16 KiB, ends the loop if the client is never dropped. The
  // text is plain ASCII, so its length in characters is also its length in bytes.
  while (server_.clientCount() == 1 && sentBytes < (64 << 20)) {
    server_.send(mirror);
    sentBytes += mirror.size();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(server_.clientCount(), 0);
  EXPECT_EQ(server_.currentClient(), nullptr);
  // What the system's buffers take, and then the limit.
  EXPECT_GT(sentBytes, StreamDeckServer::kMaxUnreadBytes);
  settle();
  EXPECT_EQ(socketsHeld(), 0);
}

TEST_F(StreamDeckServerTest, AClientThatReadsIsAnsweredHoweverMuchItIsSent) {
  reply_ = QString(16 * 1024, QLatin1Char('r'));
  QWebSocket reader;
  int answers = 0;
  QObject::connect(&reader, &QWebSocket::textMessageReceived, [&] { ++answers; });
  reader.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server_.port())));
  ASSERT_TRUE(pumpUntil([&] { return reader.state() == QAbstractSocket::ConnectedState; }));
  // Several times the limit, asked for at once.
  const int asked = int(8 * StreamDeckServer::kMaxUnreadBytes / reply_.size());
  for (int k = 0; k < asked; ++k) reader.sendTextMessage(QStringLiteral("{}"));
  // A dropped client ends the wait early, and the count below then shows how far it got.
  EXPECT_TRUE(pumpUntil([&] { return answers == asked || server_.clientCount() == 0; }));
  EXPECT_EQ(answers, asked);
  EXPECT_EQ(server_.clientCount(), 1);
}

TEST_F(StreamDeckServerTest, ClosedConnectionsAreFreed) {
  reply_ = QStringLiteral("ok");
  for (int k = 0; k < 300; ++k) {
    QWebSocket client;
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server_.port())));
    ASSERT_TRUE(pumpUntil([&] { return client.state() == QAbstractSocket::ConnectedState; })) << k;
    client.sendTextMessage(QStringLiteral("{}"));
    // received_ is not cleared between rounds, so round k waits for k + 1 messages.
    ASSERT_TRUE(pumpUntil([&] { return received_.size() == k + 1; })) << k;
    // Even rounds end with a closing handshake, odd ones by cutting the connection; the server
    // must free its socket after both.
    if (k % 2 == 0)
      client.close();
    else
      client.abort();
    ASSERT_TRUE(pumpUntil([&] { return server_.clientCount() == 0; })) << k;
  }
  settle();
  EXPECT_EQ(socketsHeld(), 0);
  EXPECT_EQ(server_.currentClient(), nullptr);
  EXPECT_TRUE(server_.isListening());
}

TEST_F(StreamDeckServerTest, RepliesGoToTheClientThatSpokeLast) {
  QWebSocket first;
  QWebSocket second;
  QStringList firstGot;
  QStringList secondGot;
  QObject::connect(&first, &QWebSocket::textMessageReceived,
                   [&](const QString& t) { firstGot.append(t); });
  QObject::connect(&second, &QWebSocket::textMessageReceived,
                   [&](const QString& t) { secondGot.append(t); });
  for (QWebSocket* client : {&first, &second})
    client->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server_.port())));
  ASSERT_TRUE(pumpUntil([&] {
    return first.state() == QAbstractSocket::ConnectedState &&
           second.state() == QAbstractSocket::ConnectedState && server_.clientCount() == 2;
  }));
  // Neither client has spoken yet, so this must reach no one. Messages on a connection keep their
  // order, so a stray copy would stand ahead of the reply in the lists compared at the end.
  server_.send(QStringLiteral("nobody"));
  reply_ = QStringLiteral("to the first");
  first.sendTextMessage(QStringLiteral("a"));
  ASSERT_TRUE(pumpUntil([&] { return firstGot.size() == 1; }));
  // Set before the message is sent, because the fixture's slot reads reply_ when the message
  // arrives.
  reply_ = QStringLiteral("to the second");
  second.sendTextMessage(QStringLiteral("b"));
  ASSERT_TRUE(pumpUntil([&] { return secondGot.size() == 1; }));
  EXPECT_EQ(firstGot, QStringList{QStringLiteral("to the first")});
  EXPECT_EQ(secondGot, QStringList{QStringLiteral("to the second")});
}

}  // namespace

// The client against a WebSocket server of the test's own over the loopback,
// on the clock event dispatcher with a virtual clock nothing advances: only
// the sockets move the loop on.

#include <gtest/gtest.h>
#include <sim/streamdeck/StreamDeckClient.h>
#include <sim/streamdeck/StreamDeckMessages.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketServer>

#include "VirtualTimeApplication.h"

namespace sim::streamdeck {
namespace {

// Answers every text with two: "got" and the text, then "done".
class AnsweringServer {
 public:
  AnsweringServer() : server_(QStringLiteral("answering"), QWebSocketServer::NonSecureMode) {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
      QWebSocket* peer = server_.nextPendingConnection();
      peer->setParent(&server_);
      QObject::connect(peer, &QWebSocket::textMessageReceived, [this, peer](const QString& text) {
        texts.append(text);
        peer->sendTextMessage(QStringLiteral("got ") + text);
        peer->sendTextMessage(QStringLiteral("done"));
      });
    });
  }
  quint16 port() const { return server_.serverPort(); }

  QStringList texts;

 private:
  QWebSocketServer server_;
};

TEST(StreamDeckClient, ASyncIsAnsweredAfterEveryAnswerToWhatWasSentBefore) {
  VirtualTimeApplication app;
  AnsweringServer server;
  StreamDeckClient client;
  int syncs = 0;
  QStringList receivedAtSync;
  QObject::connect(&client, &StreamDeckClient::opened, [&] {
    client.send(registerPlugin());
    client.sendText(QStringLiteral("not json"));
    client.requestSync();
  });
  QObject::connect(&client, &StreamDeckClient::synced, [&] {
    ++syncs;
    receivedAtSync = client.received();
    QCoreApplication::quit();
  });
  QObject::connect(&client, &StreamDeckClient::failed, [](const QString& reason) {
    ADD_FAILURE() << reason.toStdString();
    QCoreApplication::quit();
  });
  client.open(server.port());
  QCoreApplication::exec();
  const QString registration = toText(registerPlugin());
  EXPECT_EQ(server.texts, (QStringList{registration, "not json"}));
  EXPECT_EQ(syncs, 1);
  EXPECT_TRUE(client.caughtUp());
  EXPECT_EQ(receivedAtSync, (QStringList{"got " + registration, "done", "got not json", "done"}));
  EXPECT_EQ(client.takeReceived().size(), 4);
  EXPECT_TRUE(client.received().isEmpty());
}

TEST(StreamDeckClient, APortNobodyListensOnFailsWithTheReason) {
  VirtualTimeApplication app;
  // A port just given up by a listener of the test's own.
  quint16 port = 0;
  {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
    port = taken.serverPort();
  }
  StreamDeckClient client;
  QStringList failures;
  QObject::connect(&client, &StreamDeckClient::failed, [&](const QString& reason) {
    failures.append(reason);
    QCoreApplication::quit();
  });
  QObject::connect(&client, &StreamDeckClient::opened, [] {
    ADD_FAILURE() << "opened";
    QCoreApplication::quit();
  });
  client.open(port);
  QCoreApplication::exec();
  ASSERT_EQ(failures.size(), 1);
  EXPECT_FALSE(failures[0].isEmpty());
  EXPECT_FALSE(client.isOpen());
}

}  // namespace
}  // namespace sim::streamdeck

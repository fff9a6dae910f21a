/*
 * Holds a WebSocket connection to a controller on the same machine and collects the texts it
 * receives until they are taken. Each requestSync() sends a ping with the next number, and the
 * pong that echoes it shows how far the controller has answered.
 */
#include <sim/streamdeck/StreamDeckClient.h>
#include <sim/streamdeck/StreamDeckMessages.h>

#include <QUrl>

namespace sim::streamdeck {

StreamDeckClient::StreamDeckClient(QObject* parent) : QObject(parent) {
  connect(&socket_, &QWebSocket::connected, this, [this] {
    open_ = true;
    emit opened();
  });
  connect(&socket_, &QWebSocket::disconnected, this, [this] {
    // Read before it is cleared, as it tells a lost connection from one that never opened.
    const bool wasOpen = open_;
    open_ = false;
    fail(wasOpen ? QStringLiteral("the controller closed the connection") : socket_.errorString());
  });
  connect(&socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
          [this](QAbstractSocket::SocketError) { fail(socket_.errorString()); });
  connect(&socket_, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
    received_.append(text);
    emit messageReceived(text);
  });
  connect(&socket_, &QWebSocket::pong, this, [this](quint64, const QByteArray& payload) {
    bool ok = false;
    const quint64 number = payload.toULongLong(&ok);
    // Skips pongs without a number, repeated or older ones, and numbers not asked for yet, so
    // answered_ only grows and stays within requested_.
    if (!ok || number <= answered_ || number > requested_) return;
    answered_ = number;
    if (caughtUp()) emit synced();
  });
}

StreamDeckClient::~StreamDeckClient() {
  // Its socket closes as it goes: no failure to tell.
  socket_.disconnect(this);
}

void StreamDeckClient::open(quint16 port) {
  // Lets fail() report again for this attempt.
  failed_ = false;
  socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
}

void StreamDeckClient::close() {
  open_ = false;
  failed_ = true;  // a close asked for is no failure
  socket_.close();
}

void StreamDeckClient::send(const QJsonObject& message) {
  sendText(toText(message));
}

void StreamDeckClient::sendText(const QString& text) {
  socket_.sendTextMessage(text);
}

void StreamDeckClient::requestSync() {
  ++requested_;
  socket_.ping(QByteArray::number(requested_));
}

QStringList StreamDeckClient::takeReceived() {
  QStringList taken;
  taken.swap(received_);
  return taken;
}

void StreamDeckClient::fail(const QString& reason) {
  // One broken connection can raise both an error and a disconnect; only the first reason goes
  // out.
  if (failed_) return;
  failed_ = true;
  emit failed(reason);
}

}  // namespace sim::streamdeck

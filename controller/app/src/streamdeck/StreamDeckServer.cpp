/*
 * Passes text messages between local WebSocket clients and the rest of the program, which sees one
 * current client: the one whose message was handed on last. A message goes out at once if its
 * client has none waiting, is not held and the turn has room; otherwise it queues for a later turn
 * of the event loop. Replies from send() go to the current client and are counted until the socket
 * reports them written. A client that exceeds the waiting or unread limit is dropped. Slots may
 * call back into the server, so clients are looked up again after signals.
 */
#include "StreamDeckServer.h"

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <vector>

namespace {

// The bytes a text message takes on the wire from the server: the payload
// and an unmasked frame header.
qint64 frameBytes(const QString& text) {
  const qint64 payload = text.toUtf8().size();
  // The header grows with the payload: 125 bytes take 127 on the wire, 126 take 130, and 65536
  // take 65546.
  return payload + (payload < 126 ? 2 : payload <= 0xFFFF ? 4 : 10);
}

// What a waiting message holds in memory.
qint64 heldBytes(const QString& text) {
  return qint64(text.size()) * qint64(sizeof(QChar));
}

}  // namespace

StreamDeckServer::StreamDeckServer(QObject* parent) : QObject(parent) {}

StreamDeckServer::~StreamDeckServer() {
  for (auto& [socket, client] : clients_) {
    // Disconnected first, so that deleting a socket cannot call drop() and erase from the map
    // during this loop.
    socket->disconnect(this);
    delete socket;
  }
}

QString StreamDeckServer::host() const {
  return QHostAddress(QHostAddress::LocalHost).toString();
}

int StreamDeckServer::port() const {
  return server_ != nullptr ? server_->serverPort() : 0;
}

bool StreamDeckServer::isListening() const {
  return server_ != nullptr && server_->isListening();
}

int StreamDeckServer::clientCount() const {
  return int(clients_.size());
}

QObject* StreamDeckServer::currentClient() const {
  return current_.data();
}

// The new server must be listening before it replaces the old one, so a failure leaves the old one
// in place. Port 0 lets the system choose, and port() then tells which. Clients already connected
// stay.
bool StreamDeckServer::listenOn(int port) {
  if (port < 0 || port > 0xFFFF) return false;
  auto candidate = std::make_unique<QWebSocketServer>(QStringLiteral("Stream Deck"),
                                                      QWebSocketServer::NonSecureMode);
  if (!candidate->listen(QHostAddress::LocalHost, quint16(port))) return false;
  connect(candidate.get(), &QWebSocketServer::newConnection, this,
          &StreamDeckServer::acceptPending);
  server_ = std::move(candidate);
  emit listeningChanged();
  return true;
}

void StreamDeckServer::acceptPending() {
  while (server_ != nullptr && server_->hasPendingConnections()) {
    QWebSocket* socket = server_->nextPendingConnection();
    if (socket == nullptr) break;
    // Owned here, not by the server it came through, which a port change
    // replaces.
    socket->setParent(this);
    socket->setMaxAllowedIncomingFrameSize(kMaxIncomingBytes);
    socket->setMaxAllowedIncomingMessageSize(kMaxIncomingBytes);
    // Entered before the signals are connected, because received() and written() ignore a socket
    // that is not in the map.
    clients_.emplace(socket, Client{});
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { received(socket, text); });
    connect(socket, &QWebSocket::bytesWritten, this,
            [this, socket](qint64 bytes) { written(socket, bytes); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { drop(socket); });
    emit clientCountChanged();
    emit clientConnected();
  }
}

void StreamDeckServer::received(QWebSocket* socket, const QString& text) {
  const auto it = clients_.find(socket);
  if (it == clients_.end()) return;
  Client& client = it->second;
  // A message may overtake the queue only when the queue is empty, or the client's messages would
  // change order.
  if (client.waiting.isEmpty() && !client.held() && handedOnThisTurn_ < kMessagesPerTurn) {
    // Counted before the hand-on, whose slots may come back here. The scheduled turn clears the
    // count even if nothing waits. After handOn() the client may be gone, so its reference is not
    // used again.
    ++handedOnThisTurn_;
    scheduleTurn();
    handOn(socket, text);
    return;
  }
  client.waitingBytes += heldBytes(text);
  if (client.waitingBytes > kMaxWaitingBytes) {
    drop(socket);
    return;
  }
  client.waiting.enqueue(text);
  // A held client gets no turn now; written() schedules one when it is released.
  if (!client.held()) scheduleTurn();
}

void StreamDeckServer::written(QWebSocket* socket, qint64 bytes) {
  const auto it = clients_.find(socket);
  if (it == clients_.end()) return;
  Client& client = it->second;
  const bool wasHeld = client.held();
  // Stops at zero in case more bytes are reported than send() counted.
  client.unreadBytes = std::max<qint64>(0, client.unreadBytes - bytes);
  if (wasHeld && !client.held() && !client.waiting.isEmpty()) scheduleTurn();
}

// The current client is set before the text goes out, so a slot that answers with send() reaches
// the sender of this message.
void StreamDeckServer::handOn(QWebSocket* socket, const QString& text) {
  if (current_ != socket) {
    if (current_ != nullptr) emit currentClientChanging();
    current_ = socket;
    emit currentClientChanged();
  }
  emit textMessageReceived(text);
}

void StreamDeckServer::handOnWaiting() {
  // Cleared first, so that messages arriving during this turn can schedule the next.
  turnScheduled_ = false;
  handedOnThisTurn_ = 0;
  // One message of each client in turn; handing one on may drop a client.
  bool handed = true;
  while (handed && handedOnThisTurn_ < kMessagesPerTurn) {
    handed = false;
    // A copy of the keys, since handing on may change the map. With A holding three messages and B
    // one, the order is A, B, A, A.
    std::vector<QWebSocket*> sockets;
    for (const auto& [socket, client] : clients_) sockets.push_back(socket);
    for (QWebSocket* socket : sockets) {
      const auto it = clients_.find(socket);
      if (it == clients_.end() || it->second.waiting.isEmpty() || it->second.held()) continue;
      if (handedOnThisTurn_ == kMessagesPerTurn) break;
      // Taken out and uncounted before the hand-on, after which the entry may no longer exist.
      const QString text = it->second.waiting.dequeue();
      it->second.waitingBytes -= heldBytes(text);
      ++handedOnThisTurn_;
      handed = true;
      handOn(socket, text);
    }
  }
  // Also the count of this turn is cleared at the next.
  if (handedOnThisTurn_ > 0) scheduleTurn();
}

void StreamDeckServer::scheduleTurn() {
  if (turnScheduled_) return;
  turnScheduled_ = true;
  // Queued rather than called, so the event loop can handle other events between turns.
  QMetaObject::invokeMethod(this, &StreamDeckServer::handOnWaiting, Qt::QueuedConnection);
}

void StreamDeckServer::send(const QString& text) {
  QWebSocket* socket = current_.data();
  const auto it = socket != nullptr ? clients_.find(socket) : clients_.end();
  if (it == clients_.end() || socket->state() != QAbstractSocket::ConnectedState) return;
  // Counted before sending, because flush() may report bytes written at once and written() then
  // subtracts them. Text that would pass the limit is not sent.
  it->second.unreadBytes += frameBytes(text);
  if (it->second.unreadBytes > kMaxUnreadBytes) {
    drop(socket);
    return;
  }
  socket->sendTextMessage(text);
  // What the system takes at once is no longer unread here.
  socket->flush();
}

void StreamDeckServer::drop(QWebSocket* socket) {
  // Erasing first makes a repeated drop do nothing.
  if (clients_.erase(socket) == 0) return;
  socket->disconnect(this);
  if (current_ == socket) {
    current_ = nullptr;
    emit currentClientChanged();
  }
  socket->abort();
  // Deleted later, because this may be running inside one of the socket's own signals.
  socket->deleteLater();
  emit clientCountChanged();
}

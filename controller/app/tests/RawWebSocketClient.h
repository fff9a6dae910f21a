#pragma once
// A WebSocket client written frame by frame over a plain TCP socket, so that
// it can send what a well-made client never would and leave what it is sent
// unread; and the wait its users run the event loop with.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QThread>
#include <functional>

namespace apptest {

// The loop run until pred() holds, for at most the real time the sockets
// may take on a loaded machine.
inline bool pumpUntil(const std::function<bool()>& pred, int realTimeMs = 30'000) {
  const QDeadlineTimer deadline(realTimeMs);
  bool met = pred();
  while (!met && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    met = pred();
    if (!met) QThread::yieldCurrentThread();
  }
  return met;
}

class RawClient {
 public:
  explicit RawClient(quint16 port) {
    // A small receive window, so that unread replies pile up at the sender.
    socket_.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
    pumpUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; });
    socket_.write(
        QByteArrayLiteral("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                          "Connection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                          "Sec-WebSocket-Version: 13\r\n\r\n"));
    pumpUntil([&] { return socket_.peek(4096).contains("\r\n\r\n") || !isOpen(); });
    upgraded_ = socket_.readAll().startsWith("HTTP/1.1 101");
    // From now on nothing more is read.
    socket_.setReadBufferSize(1);
  }

  bool upgraded() const { return upgraded_; }
  bool isOpen() const { return socket_.state() == QAbstractSocket::ConnectedState; }

  // The header of a masked text frame of that length; its mask is all zero,
  // so the payload goes as it is.
  void writeHeader(quint64 length) {
    QByteArray header("\x81", 1);
    if (length < 126) {
      header.append(char(0x80 | length));
    } else if (length <= 0xFFFF) {
      header.append(char(0x80 | 126));
      for (int shift = 8; shift >= 0; shift -= 8) header.append(char(length >> shift));
    } else {
      header.append(char(0x80 | 127));
      for (int shift = 56; shift >= 0; shift -= 8) header.append(char(length >> shift));
    }
    header.append(4, '\0');
    socket_.write(header);
  }

  void sendText(const QByteArray& text) {
    writeHeader(quint64(text.size()));
    socket_.write(text);
  }

  QTcpSocket& socket() { return socket_; }

 private:
  QTcpSocket socket_;
  bool upgraded_ = false;
};

}  // namespace apptest

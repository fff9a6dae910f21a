#pragma once
// The Stream Deck plug-in's WebSocket server on the local host, for the
// connection in QML. What a client sends is outside data, so no client can
// cost more than a bounded share: frames and messages above a size are
// refused with the connection, a client that leaves too many replies unread
// is dropped, no more than a few messages are handed on per event-loop turn
// (the rest wait, up to a bound per client, for the next turns), a client's
// messages wait while many of its replies are still unsent, and a closed
// connection is freed at once. All on the thread that made it (the
// GUI thread).

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <map>
#include <memory>

class QWebSocket;
class QWebSocketServer;

class StreamDeckServer : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString host READ host CONSTANT)
  // The port listened on; 0 before the first listen.
  Q_PROPERTY(int port READ port NOTIFY listeningChanged)
  Q_PROPERTY(bool listening READ isListening NOTIFY listeningChanged)
  Q_PROPERTY(int clientCount READ clientCount NOTIFY clientCountChanged)
  // The client that sent the message handed on last; null before one did.
  Q_PROPERTY(QObject* currentClient READ currentClient NOTIFY currentClientChanged)

 public:
  // Far above the largest message a plug-in sends.
  static constexpr quint64 kMaxIncomingBytes = 64 * 1024;
  // Replies a client may leave unread; above it the client is dropped.
  static constexpr qint64 kMaxUnreadBytes = 1024 * 1024;
  // Messages of one client received but not yet handed on.
  static constexpr qint64 kMaxWaitingBytes = 4 * 1024 * 1024;
  static constexpr int kMessagesPerTurn = 32;

  explicit StreamDeckServer(QObject* parent = nullptr);
  ~StreamDeckServer() override;

  QString host() const;
  int port() const;
  bool isListening() const;
  int clientCount() const;
  QObject* currentClient() const;

  // Listens on the port, 0 for one the system chooses. When that fails the
  // server stays where it was and false is returned. Connected clients stay.
  Q_INVOKABLE bool listenOn(int port);
  // To the current client; dropped silently without one.
  Q_INVOKABLE void send(const QString& text);

 signals:
  void listeningChanged();
  void clientCountChanged();
  // Another client is about to become the current one: what is still owed
  // to the current one goes now.
  void currentClientChanging();
  void currentClientChanged();
  void clientConnected();
  // A text message of the current client.
  void textMessageReceived(const QString& text);

 private:
  struct Client {
    qint64 unreadBytes = 0;
    qint64 waitingBytes = 0;
    QQueue<QString> waiting;
    // Its replies go out before more of its messages are handed on.
    bool held() const { return unreadBytes > kMaxUnreadBytes / 2; }
  };

  void acceptPending();
  void received(QWebSocket* socket, const QString& text);
  void handOn(QWebSocket* socket, const QString& text);
  void written(QWebSocket* socket, qint64 bytes);
  void handOnWaiting();
  void scheduleTurn();
  void drop(QWebSocket* socket);

  std::unique_ptr<QWebSocketServer> server_;
  std::map<QWebSocket*, Client> clients_;
  QPointer<QWebSocket> current_;
  int handedOnThisTurn_ = 0;
  bool turnScheduled_ = false;
};

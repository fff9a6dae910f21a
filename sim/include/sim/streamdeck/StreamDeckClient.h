#pragma once
// A Stream Deck plug-in's side of the controller's WebSocket on the local
// host: it sends messages and keeps every text the controller sends back, in
// order. A sync is a ping: the controller's socket answers it after
// everything it sent for the messages before it, so once caught up every
// direct answer to them has arrived (later ones, from the controller's
// timers, may still come).

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWebSocket>

namespace sim::streamdeck {

class StreamDeckClient : public QObject {
  Q_OBJECT

 public:
  explicit StreamDeckClient(QObject* parent = nullptr);
  ~StreamDeckClient() override;

  // Connects to ws://127.0.0.1:port; opened() or failed() tells the outcome.
  void open(quint16 port);
  void close();
  bool isOpen() const { return open_; }

  void send(const QJsonObject& message);
  // Any text, JSON or not.
  void sendText(const QString& text);

  void requestSync();
  bool caughtUp() const { return answered_ == requested_; }

  const QStringList& received() const { return received_; }
  // What was received since the last take.
  QStringList takeReceived();

 signals:
  void opened();
  // Could not connect, or the connection was lost; once.
  void failed(const QString& reason);
  void messageReceived(const QString& text);
  void synced();

 private:
  void fail(const QString& reason);

  QWebSocket socket_;
  bool open_ = false;
  bool failed_ = false;
  quint64 requested_ = 0;
  quint64 answered_ = 0;
  QStringList received_;
};

}  // namespace sim::streamdeck

/*
 * Builds the controller's JSON messages and their text form; action messages take the short name
 * and expand it through actionId().
 */
#include <MakerConfig.h>
#include <sim/streamdeck/StreamDeckMessages.h>

#include <QJsonDocument>

namespace sim::streamdeck {

QString actionId(const QString& name) {
  // The name "play" gives the maker prefix followed by ".qk.play".
  return QString::fromLatin1(model_config::kMakerPrefix) + QStringLiteral(".qk.") + name;
}

QJsonObject registerPlugin() {
  return {{"event", "registerPlugin"}};
}

QJsonObject registerDevice(bool isConnected) {
  return {{"event", "registerDevice"}, {"payload", QJsonObject{{"isConnected", isConnected}}}};
}

QJsonObject actionMessage(const QString& event, const QString& name, const QJsonObject& payload) {
  return {{"event", event}, {"action", actionId(name)}, {"payload", payload}};
}

QString toText(const QJsonObject& message) {
  // Compact form puts no line breaks between the members.
  return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

}  // namespace sim::streamdeck

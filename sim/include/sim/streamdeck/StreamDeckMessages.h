#pragma once
// The messages a Stream Deck plug-in sends the controller: JSON objects with
// "event" and, for the plug-in's keys and dials, "action" (the maker's
// prefix, ".qk." and the action's name) and "payload".

#include <QJsonObject>
#include <QString>

namespace sim::streamdeck {

// The full action id of a bare action name ("micfxonoff").
QString actionId(const QString& name);

QJsonObject registerPlugin();
// At least one Stream Deck device is present (or none).
QJsonObject registerDevice(bool isConnected);
// A key, dial or query event of the named action.
QJsonObject actionMessage(const QString& event, const QString& name,
                          const QJsonObject& payload = {});

// The compact text of a message as it goes over the wire.
QString toText(const QJsonObject& message);

}  // namespace sim::streamdeck

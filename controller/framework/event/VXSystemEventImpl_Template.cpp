/*
 * Turns each sendEvent call into five signals, emitted in a fixed order before it returns.
 */
#include "VXSystemEventImpl_Template.h"

VXSystemEventImpl_Template::VXSystemEventImpl_Template(QObject* parent)
    : VXSystemEventAbstractImpl(parent) {}

bool VXSystemEventImpl_Template::sendEvent(VXSystemEventID::ID eventID,
                                           const QVariantMap& options) {
  emit databaseRefreshed(QStringLiteral("databaseRefreshedTestDeviceID1"), options);
  // Both signals with options go out once with the caller's map and once with an empty one, so
  // receivers meet both cases.
  emit databaseRefreshed(QStringLiteral("databaseRefreshedTestDeviceID2"), QVariantMap());
  emit statusChanged();
  emit eventReceived(eventID, options);
  emit eventReceived(eventID, QVariantMap());
  return true;
}

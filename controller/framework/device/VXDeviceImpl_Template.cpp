/*
 * Answers a sent event by emitting it back before sendEvent returns.
 */
#include "VXDeviceImpl_Template.h"

VXDeviceImpl_Template::VXDeviceImpl_Template(const QString& deviceID, QObject* parent)
    : VXDeviceAbstractImpl(deviceID, parent) {}

bool VXDeviceImpl_Template::sendEvent(VXDeviceEventID::ID eventID, const QVariantMap& options) {
  // A copy, since options is const; insert overwrites any "arg1" or "arg2" the caller passed.
  QVariantMap echoed = options;
  echoed.insert(QStringLiteral("arg1"), QStringLiteral("value1"));
  echoed.insert(QStringLiteral("arg2"), QStringLiteral("value2"));
  emit eventReceived(eventID, echoed);
  return false;
}

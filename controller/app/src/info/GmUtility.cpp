/*
 * Gathers version texts from two sources: the driver's from the system preferences, the firmware's
 * from the bridge that exists at the time of the call. Nothing is stored here, so every call asks
 * again.
 */
#include "GmUtility.h"

#include <CoreFoundation/CoreFoundation.h>
#include <MakerConfig.h>
#include <PlatformCF/CFText.h>
#include <VelmorDeviceIds.h>

#include <QQmlEngine>

#include "CppOwnedSingleton.h"
#include "ParameterModelBridge.h"

namespace {

// Callers can't tell a missing bridge from an unknown version: both give an empty string.
QString bridgeVersion(ParameterModelBridge::FwId id) {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  return bridge != nullptr ? bridge->firmwareVersion(id).toString() : QString();
}

}  // namespace

GmUtility* GmUtility::instance() {
  static GmUtility utility;
  return &utility;
}

QObject* GmUtility::qmlInstance(QQmlEngine*, QJSEngine*) {
  return cppOwnedSingleton<GmUtility>();
}

// The system-wide preferences of the USB driver: the domain its installation
// writes and the bulk plug-in and the control panel read, so all three show
// one version.
QVariant GmUtility::driverVersion() {
  static const CFStringRef domain = CFSTR(VELMOR_DRIVER_PREFERENCES_DOMAIN);
  static const CFStringRef key = CFSTR("version");
  const platform::cf::CFOwned<CFPropertyListRef> value(CFPreferencesCopyAppValue(key, domain));
  // The null test must come first, since CFGetTypeID needs a valid object. A preference may hold
  // another property list type, such as a number, for which the cast below would be wrong.
  if (value == nullptr || CFGetTypeID(value.get()) != CFStringGetTypeID()) return QString();
  return QString::fromStdString(platform::cf::utf8Text(static_cast<CFStringRef>(value.get())));
}

QVariant GmUtility::firmVersion() {
  const QString boot = bridgeVersion(ParameterModelBridge::BootID);
  // The boot version alone decides whether there is a text; an unknown main version just leaves a
  // gap after "Main: ".
  if (boot.isEmpty()) return QString();
  return QStringLiteral("Boot: ") + boot + QStringLiteral(", ") + QStringLiteral("Main: ") +
         bridgeVersion(ParameterModelBridge::MainID) + QStringLiteral(", ") +
         QStringLiteral("Sub: ") + bridgeVersion(ParameterModelBridge::DiceID);
}

QVariant GmUtility::firmVersionParts(int parts) {
  switch (parts) {
    case 1:
      return bridgeVersion(ParameterModelBridge::MainID);
    case 0:
      return bridgeVersion(ParameterModelBridge::BootID);
    // No number is refused: 2, 7 and -1 all end here.
    default:
      return bridgeVersion(ParameterModelBridge::DiceID);
  }
}

QString GmUtility::makerPrefix() const {
  return QString::fromLatin1(model_config::kMakerPrefix);
}

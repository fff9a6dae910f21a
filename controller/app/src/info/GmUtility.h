#pragma once
// Version texts for QML: the installed USB driver's and the connected mixer's
// firmware components, and the maker's reverse-domain prefix; the QML
// singleton GmUtility, owned by the native side.

#include <QObject>
#include <QVariant>

class QJSEngine;
class QQmlEngine;

class GmUtility : public QObject {
  Q_OBJECT

 public:
  static GmUtility* instance();
  static QObject* qmlInstance(QQmlEngine* engine, QJSEngine* scriptEngine);

  // "version" of the USB driver's preferences; empty when absent.
  Q_INVOKABLE QVariant driverVersion();
  // "Boot: …, Main: …, Sub: …"; empty without a boot version or a bridge.
  Q_INVOKABLE QVariant firmVersion();
  // 1 the main version, 0 the boot version, any other the DICE version.
  Q_INVOKABLE QVariant firmVersionParts(int parts);
  // The maker's reverse-domain prefix ("com.velmor").
  Q_INVOKABLE QString makerPrefix() const;

 private:
  GmUtility() = default;
};

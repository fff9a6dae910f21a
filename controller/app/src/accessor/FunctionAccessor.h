#pragma once
// QML's entry points for the device functions store, discard, factory reset
// and dirty check, through the bridge (nothing without one). A config is the
// page's category bit set. GUI thread only.

#include <QObject>
#include <QVariant>

class FunctionAccessor : public QObject {
  Q_OBJECT

 public:
  explicit FunctionAccessor(QObject* parent = nullptr);

  Q_INVOKABLE void sendSaveConfig(QVariant config);
  Q_INVOKABLE void sendDiscardConfig(QVariant config);
  Q_INVOKABLE void sendFunctionReset();
  Q_INVOKABLE void sendCheckDirty(QVariant config);
};

#pragma once
// Display texts of the ten HDMI codes the bridge keeps from the mixer's last
// report; the QML singleton GmHdmiInfo, owned by the native side.

#include <QObject>
#include <QString>

class QJSEngine;
class QQmlEngine;

class GmHdmiInfo : public QObject {
  Q_OBJECT

 public:
  enum HDMI_Info_Table_Index {
    Resolution = 0,
    RefreshRate = 1,
    ColorSpace = 2,
    Colormetry = 3,
    ColorDepth = 4,
    HdrType = 5,
    AudioFs = 6,
    AudioChannel = 7,
    Lfe = 8,
    HdcpStatus = 9,
  };
  Q_ENUM(HDMI_Info_Table_Index)

  static GmHdmiInfo* instance();
  static QObject* qmlInstance(QQmlEngine* engine, QJSEngine* scriptEngine);

  // Each empty without a bridge or for a code the table does not list.
  Q_INVOKABLE QString resolution();
  Q_INVOKABLE QString refreshRate();
  Q_INVOKABLE QString colorSpace();
  Q_INVOKABLE QString colormetry();
  Q_INVOKABLE QString colorDepth();
  Q_INVOKABLE QString hdrType();
  Q_INVOKABLE QString audioFs();
  Q_INVOKABLE QString audioChannel();
  Q_INVOKABLE QString lfe();
  Q_INVOKABLE QString hdcpStatus();

 private:
  GmHdmiInfo() = default;
  QString textOf(HDMI_Info_Table_Index position);
};

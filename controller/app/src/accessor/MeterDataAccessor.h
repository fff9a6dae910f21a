#pragma once
// One QML meter's hold on one level meter of the device (QML
// VXMeterDataAccessor): it registers with the bridge under (paramID,
// channelNo) and binds to the meter value when the device is ready. Nothing
// follows the value's changes: QML reads meters on the bridge's meter tick.
// GUI thread only.

#include <MyValue.h>

#include <QObject>
#include <QPointer>
#include <QVariant>

#include "IParameterModelObserver.h"
#include "MeterDataID.h"

class MeterDataAccessor : public QObject, public IParameterModelObserver {
  Q_OBJECT
  Q_PROPERTY(MeterDataID::ID paramID READ paramID WRITE setParamID NOTIFY notifyParamIDChanged)
  Q_PROPERTY(int channelNo READ channelNo WRITE setChannelNo NOTIFY notifyChannelNoChanged)
  Q_PROPERTY(bool peekMeter READ peekMeter WRITE setPeekMeter NOTIFY notifyPeekMeterChanged)

 public:
  enum ExpressionType : int { NUMBER = 0 };
  Q_ENUM(ExpressionType)

  explicit MeterDataAccessor(QObject* parent = nullptr);
  ~MeterDataAccessor() override;

  MeterDataID::ID paramID() const { return paramID_; }
  void setParamID(MeterDataID::ID id);
  int channelNo() const { return channelNo_; }
  void setChannelNo(int channel);
  bool peekMeter() const { return peekMeter_; }
  // Takes effect at the next binding.
  void setPeekMeter(bool peek) { peekMeter_ = peek; }

  void onInstanceAdded() override;
  void onInstanceRemoved() override;

  Q_INVOKABLE QVariant value(ExpressionType type = NUMBER) const;
  Q_INVOKABLE bool isActive();

 signals:
  void valueChanged();
  void notifyParamIDChanged();
  void notifyChannelNoChanged();
  void notifyPeekMeterChanged();

 public slots:
  void onValueChanged();

 private:
  void rebind(MeterDataID::ID id, int channel);

  MeterDataID::ID paramID_ = MeterDataID::PARAM_INDEX_MAX;
  // Guarded: the value model may go before this accessor hears of it.
  QPointer<MyValue> myValue_;
  int channelNo_ = -1;
  bool peekMeter_ = false;
};

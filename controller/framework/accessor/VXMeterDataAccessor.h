#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

#include "VXMeterID.h"

class VXMeterDataAccessorAbstractImpl;

// Facade of one meter value of a device; shared per device id and meter id.
// Not registered by the framework (the application brings its own class
// under this QML name).
class VXMeterDataAccessor : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString deviceID READ deviceID WRITE setDeviceID NOTIFY deviceIDChanged)
  Q_PROPERTY(VXMeterID::ID meterID READ meterID WRITE setMeterID NOTIFY meterIDChanged)
  Q_PROPERTY(bool available READ available NOTIFY availableChanged)

 public:
  enum ExpressionType : int {
    InvalidExpressionType = -1,
    Normalized = 0,
    LinearNormalizedWithDecibel = 1,
    RawData = 2,
    Text = 3,
    NumberOfExpressionTypes = 4
  };
  Q_ENUM(ExpressionType)

  explicit VXMeterDataAccessor(QObject* parent = nullptr);
  ~VXMeterDataAccessor() override;

  QString deviceID() const { return deviceID_; }
  void setDeviceID(const QString& deviceID);
  VXMeterID::ID meterID() const { return meterID_; }
  void setMeterID(VXMeterID::ID meterID);
  bool available() const { return impl_ != nullptr; }

  Q_INVOKABLE QVariant current(ExpressionType type = Normalized) const;
  Q_INVOKABLE bool peak() const;
  Q_INVOKABLE bool over() const;

 signals:
  void deviceIDChanged();
  void meterIDChanged();
  void availableChanged();

 private:
  std::shared_ptr<VXMeterDataAccessorAbstractImpl> impl_;
  QString deviceID_;
  VXMeterID::ID meterID_ = VXMeterID::InvalidID;
};

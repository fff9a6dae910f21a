/*
 * Declares a property-based view of one device parameter for QML. The two ids select an
 * implementation, and the channel is added to each read and write sent to it. Changes come back as
 * signals, so bindings follow writes made through other accessors that share the implementation.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

#include "VXParamID.h"

// Declared only, because the implementation's header includes this one for ExpressionType and
// including it here would form a circle.
class VXParameterAccessorAbstractImpl;

// Facade of one device parameter on one channel; shared per device id and
// parameter id. Not registered by the framework (the application brings its
// own class under this QML name).
class VXParameterAccessor : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString deviceID READ deviceID WRITE setDeviceID NOTIFY deviceIDChanged)
  Q_PROPERTY(VXParamID::ID paramID READ paramID WRITE setParamID NOTIFY paramIDChanged)
  Q_PROPERTY(bool available READ available NOTIFY availableChanged)
  Q_PROPERTY(int channel READ channel WRITE setChannel NOTIFY channelChanged)
  Q_PROPERTY(int channelMax READ channelMax NOTIFY channelMaxChanged)
  Q_PROPERTY(bool notification READ notification WRITE setNotification NOTIFY notificationChanged)

 public:
  enum ExpressionType : int { Index = 0, Text = 1, Value = 2, ExpressionTypeMax = 3 };
  Q_ENUM(ExpressionType)

  explicit VXParameterAccessor(QObject* parent = nullptr);
  ~VXParameterAccessor() override;

  QString deviceID() const { return deviceID_; }
  void setDeviceID(const QString& deviceID);
  VXParamID::ID paramID() const { return paramID_; }
  void setParamID(VXParamID::ID paramID);
  // False until a first id is set, since the constructor looks nothing up.
  bool available() const { return impl_ != nullptr; }
  int channel() const { return channel_; }
  void setChannel(int channel);
  int channelMax() const;
  bool notification() const { return notification_; }
  // False holds back currentChanged for changes reported by the implementation; a new device or
  // parameter id still emits it.
  void setNotification(bool notification);

  Q_INVOKABLE QVariant current(ExpressionType type = Index) const;
  Q_INVOKABLE QVariant initial(ExpressionType type = Index) const;
  Q_INVOKABLE QVariant minimum(ExpressionType type = Index) const;
  Q_INVOKABLE QVariant maximum(ExpressionType type = Index) const;
  // The outcome is not returned; a caller learns of it through currentChanged or by reading
  // current again.
  Q_INVOKABLE void setCurrent(const QVariant& value, ExpressionType type = Index,
                              bool fineMode = false);
  Q_INVOKABLE void incDec(int incDecCount, bool fineMode = false);

 signals:
  void deviceIDChanged();
  void paramIDChanged();
  void availableChanged();
  void channelChanged();
  void channelMaxChanged();
  void notificationChanged();
  // Carries no channel, since the implementation's signal has already been filtered by this
  // accessor's own.
  void currentChanged();

 private:
  void installImplementation();
  void announceImplementation();

  // Shared ownership: the implementation lives as long as some holder keeps it, not just this
  // accessor.
  std::shared_ptr<VXParameterAccessorAbstractImpl> impl_;
  QString deviceID_;
  // Setting InvalidID on a new accessor changes nothing and so emits nothing.
  VXParamID::ID paramID_ = VXParamID::InvalidID;
  int channel_ = 0;
  bool notification_ = true;
};

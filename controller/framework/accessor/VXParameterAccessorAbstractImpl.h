/*
 * Defines what VXParameterAccessor forwards to and listens to for one parameter. The channel is an
 * argument of each read and write because accessors on different channels share one object. The
 * ids are constant, so a new id means another object.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include "VXParamID.h"
#include "VXParameterAccessor.h"

// What a parameter implementation offers its accessors.
class VXParameterAccessorAbstractImpl : public QObject {
  Q_OBJECT

 public:
  using ExpressionType = VXParameterAccessor::ExpressionType;

  VXParameterAccessorAbstractImpl(const QString& deviceID, VXParamID::ID paramID,
                                  QObject* parent = nullptr)
      : QObject(parent), deviceID_(deviceID), paramID_(paramID) {}

  virtual int channelMax() = 0;
  virtual QVariant current(ExpressionType type, int channel) = 0;
  virtual QVariant initial(ExpressionType type, int channel) = 0;
  virtual QVariant minimum(ExpressionType type, int channel) = 0;
  virtual QVariant maximum(ExpressionType type, int channel) = 0;
  virtual void setCurrent(const QVariant& value, ExpressionType type, int channel,
                          bool fineMode) = 0;
  virtual void incDec(int count, int channel, bool fineMode) = 0;

 signals:
  // Must name the channel that changed: an accessor passes the signal on only if it matches its
  // own channel.
  void currentChanged(int channel);
  void channelMaxChanged();

 protected:
  const QString deviceID_;
  const VXParamID::ID paramID_;
};

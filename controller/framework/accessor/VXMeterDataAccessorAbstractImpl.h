/*
 * Defines the interface behind VXMeterDataAccessor, whose current, peak and over forward to the
 * methods of the same name here. The ids are fixed at construction, so an accessor given another
 * id looks up another implementation instead of changing this one.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include "VXMeterDataAccessor.h"
#include "VXMeterID.h"

// What a meter implementation offers its accessors.
class VXMeterDataAccessorAbstractImpl : public QObject {
  Q_OBJECT

 public:
  VXMeterDataAccessorAbstractImpl(const QString& deviceID, VXMeterID::ID meterID,
                                  QObject* parent = nullptr)
      : QObject(parent), deviceID_(deviceID), meterID_(meterID) {}

  virtual void onInitialized() = 0;
  virtual void onValueChanged(VXMeterID::ID meterID, int value) = 0;
  virtual QVariant current(VXMeterDataAccessor::ExpressionType type) = 0;
  virtual bool peak() = 0;
  virtual bool over() = 0;

 protected:
  const QString deviceID_;
  const VXMeterID::ID meterID_;
};

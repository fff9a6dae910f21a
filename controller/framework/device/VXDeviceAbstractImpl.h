/*
 * Sets the contract between a device facade and the code that does the work: state is read through
 * const getters, requests return a bool, and results or changes are announced by signals.
 * VXDevice.h is included for DeviceStatus, so that header must not include this one back.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "VXDevice.h"
#include "VXDeviceEventID.h"

// What a device implementation offers its facades.
class VXDeviceAbstractImpl : public QObject {
  Q_OBJECT

 public:
  explicit VXDeviceAbstractImpl(const QString& deviceID, QObject* parent = nullptr)
      : QObject(parent), deviceID_(deviceID) {}

  virtual QString deviceName() const = 0;
  virtual QString modelID() const = 0;
  virtual QString version() const = 0;
  virtual QVariantMap metaData() const = 0;
  virtual VXDevice::DeviceStatus status() const = 0;
  virtual QVariantMap statusOptions() const = 0;
  virtual void setMetaData(const QVariantMap& metaData) = 0;
  virtual bool requestConnect(const QVariantMap& options) = 0;
  virtual bool disconnect() = 0;
  virtual bool sendEvent(VXDeviceEventID::ID eventID, const QVariantMap& options) = 0;

 signals:
  void deviceIDChanged();
  void modelIDChanged();
  void deviceNameChanged();
  void versionChanged();
  void metaDataChanged();
  void statusChanged();
  void found();
  void connectSuccessed();
  void connectFailed(QVariantMap reason);
  void lost(QVariantMap reason);
  void eventReceived(VXDeviceEventID::ID eventID, QVariantMap options);

 protected:
  // Const, so an object serves one id for its whole life; another id needs another object.
  const QString deviceID_;
};

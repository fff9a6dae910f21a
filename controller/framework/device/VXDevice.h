/*
 * Exposes a device to QML as bound properties, invokable requests and signals. The id is kept in
 * the facade itself, while the device's state and work belong to the object behind impl_. Requests
 * answer at once with a bool, and the course of a connection has signals of its own, such as
 * connectSuccessed and connectFailed.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "VXDeviceEventID.h"

// A forward declaration is enough for the shared_ptr, and VXDeviceAbstractImpl.h needs this header
// first for DeviceStatus.
class VXDeviceAbstractImpl;

// QML facade of one device, chosen by its device id; the implementation is
// shared with every other facade of the same id.
class VXDevice : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString deviceID READ deviceID WRITE setDeviceID NOTIFY deviceIDChanged)
  Q_PROPERTY(bool available READ available NOTIFY availableChanged)
  Q_PROPERTY(QVariantMap metaData READ metaData WRITE setMetaData NOTIFY metaDataChanged)
  Q_PROPERTY(QString modelID READ modelID NOTIFY modelIDChanged)
  Q_PROPERTY(QString deviceName READ deviceName NOTIFY deviceNameChanged)
  Q_PROPERTY(QString version READ version NOTIFY versionChanged)
  Q_PROPERTY(DeviceStatus status READ status NOTIFY statusChanged)
  Q_PROPERTY(QVariantMap statusOptions READ statusOptions NOTIFY statusOptionsChanged)

 public:
  enum DeviceStatus : int {
    InvalidDeviceStatus = -1,
    Lost = 0,
    Found = 1,
    Connecting = 2,
    Connected = 3,
    // The count of the real statuses 0 to 3, not a status; a new one goes before it and raises it.
    NumberOfDeviceStatuses = 4
  };
  Q_ENUM(DeviceStatus)

  explicit VXDevice(QObject* parent = nullptr);
  ~VXDevice() override;

  QString deviceID() const { return deviceID_; }
  void setDeviceID(const QString& deviceID);
  // Tells only that an implementation is held, not that the device was found: with
  // VXDeviceImpl_Template this is true while that object's status is InvalidDeviceStatus.
  bool available() const { return impl_ != nullptr; }
  QVariantMap metaData() const;
  void setMetaData(const QVariantMap& metaData);
  QString modelID() const;
  QString deviceName() const;
  QString version() const;
  DeviceStatus status() const;
  QVariantMap statusOptions() const;

  Q_INVOKABLE bool requestConnect(const QVariantMap& options = {});
  Q_INVOKABLE bool disconnect();
  Q_INVOKABLE bool sendEvent(VXDeviceEventID::ID event, const QVariantMap& options = {});

 signals:
  void deviceIDChanged();
  void availableChanged();
  void metaDataChanged();
  void modelIDChanged();
  void deviceNameChanged();
  void versionChanged();
  void statusChanged();
  void statusOptionsChanged();
  void found();
  void connectSuccessed();
  void connectFailed(QVariantMap reason);
  void lost(QVariantMap reason);
  void eventReceived(VXDeviceEventID::ID eventID, QVariantMap options);

 private:
  void dropImplementation();
  void connectImplementation();

  // Shared ownership, so one facade going away does not destroy an object that others still use.
  std::shared_ptr<VXDeviceAbstractImpl> impl_;
  QString deviceID_;
};

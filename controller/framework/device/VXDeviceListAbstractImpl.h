/*
 * Sets the contract for a device search: start it with requestSearchDevice, read the state through
 * the getters, and learn of changes by signals.
 */
#pragma once

#include <QObject>
#include <QStringList>

// What a device search implementation offers its facades.
class VXDeviceListAbstractImpl : public QObject {
  Q_OBJECT

 public:
  explicit VXDeviceListAbstractImpl(QObject* parent = nullptr) : QObject(parent) {}

  virtual QStringList deviceIDs() const = 0;
  virtual bool searchingDevice() const = 0;
  virtual bool requestSearchDevice() = 0;

 signals:
  void deviceIDsChanged();
  void searchingDeviceChanged();
};

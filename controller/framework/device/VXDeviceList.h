#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

class VXDeviceListAbstractImpl;

// QML facade of the device search; all lists of the process share one
// implementation.
class VXDeviceList : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList deviceIDs READ deviceIDs NOTIFY deviceIDsChanged)
  Q_PROPERTY(bool searchingDevice READ searchingDevice NOTIFY searchingDeviceChanged)

 public:
  explicit VXDeviceList(QObject* parent = nullptr);
  ~VXDeviceList() override;

  QStringList deviceIDs() const;
  bool searchingDevice() const;
  Q_INVOKABLE bool requestSearchDevice();

 signals:
  void deviceIDsChanged();
  void searchingDeviceChanged();

 private:
  std::shared_ptr<VXDeviceListAbstractImpl> impl_;
};

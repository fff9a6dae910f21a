#pragma once

#include "VXDeviceAbstractImpl.h"

// Placeholder device: never found, never connects, echoes sent events.
class VXDeviceImpl_Template : public VXDeviceAbstractImpl {
  Q_OBJECT

 public:
  explicit VXDeviceImpl_Template(const QString& deviceID, QObject* parent = nullptr);

  QString deviceName() const override { return {}; }
  QString modelID() const override { return {}; }
  QString version() const override { return {}; }
  QVariantMap metaData() const override { return {}; }
  VXDevice::DeviceStatus status() const override { return VXDevice::InvalidDeviceStatus; }
  QVariantMap statusOptions() const override { return {}; }
  void setMetaData(const QVariantMap&) override {}
  bool requestConnect(const QVariantMap&) override { return false; }
  bool disconnect() override { return false; }
  // Emits eventReceived with the options plus "arg1" and "arg2".
  bool sendEvent(VXDeviceEventID::ID eventID, const QVariantMap& options) override;
};

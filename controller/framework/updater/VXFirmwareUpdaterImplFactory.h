#pragma once

#include <QString>

class VXFirmwareUpdaterAbstractImpl;

// Makes the firmware-updater implementation for a device id, without a
// parent; null for an empty id or when allocation fails.
class VXFirmwareUpdaterImplFactory {
 public:
  virtual ~VXFirmwareUpdaterImplFactory() = default;

  static VXFirmwareUpdaterAbstractImpl* createVXImpl(const QString& deviceID);
};

#pragma once

#include <QString>

class VXDeviceAbstractImpl;

// Makes the device implementation for a device id; null when allocation fails.
class VXDeviceImplFactory {
 public:
  virtual ~VXDeviceImplFactory() = default;

  static VXDeviceAbstractImpl* createVXImpl(const QString& deviceID);
};

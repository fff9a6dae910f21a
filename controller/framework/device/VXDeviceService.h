#pragma once

#include <QString>
#include <memory>

#include "VXDeviceAbstractImpl.h"
#include "VXImplCache.h"

// The device implementations of the process, one per device id while held.
class VXDeviceService {
 public:
  static VXDeviceService& instance();

  std::shared_ptr<VXDeviceAbstractImpl> implementation(const QString& deviceID);

 private:
  VXDeviceService();

  VXImplCache<VXDeviceAbstractImpl, QString> cache_;
};

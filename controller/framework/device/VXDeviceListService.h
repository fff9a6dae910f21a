#pragma once

#include <memory>

#include "VXDeviceListAbstractImpl.h"
#include "VXImplCache.h"

// The process's one device search implementation while any list holds it.
class VXDeviceListService {
 public:
  static VXDeviceListService& instance();

  std::shared_ptr<VXDeviceListAbstractImpl> implementation();

 private:
  VXDeviceListService();

  VXImplCache<VXDeviceListAbstractImpl> cache_;
};

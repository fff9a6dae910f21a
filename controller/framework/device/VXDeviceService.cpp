/*
 * Hands out device implementations through a cache keyed by device id, which creates them with the
 * factory function.
 */
#include "VXDeviceService.h"

#include "VXDeviceImplFactory.h"

VXDeviceService& VXDeviceService::instance() {
  static VXDeviceService service;
  return service;
}

VXDeviceService::VXDeviceService() : cache_(&VXDeviceImplFactory::createVXImpl) {}

std::shared_ptr<VXDeviceAbstractImpl> VXDeviceService::implementation(const QString& deviceID) {
  return cache_.acquire(deviceID);
}

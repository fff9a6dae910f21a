/*
 * Hands out the shared search implementation through a cache that is given the factory function to
 * create it with.
 */
#include "VXDeviceListService.h"

#include "VXDeviceListImplFactory.h"

VXDeviceListService& VXDeviceListService::instance() {
  // Constructed on the first call, and only once.
  static VXDeviceListService service;
  return service;
}

VXDeviceListService::VXDeviceListService() : cache_(&VXDeviceListImplFactory::createVXImpl) {}

std::shared_ptr<VXDeviceListAbstractImpl> VXDeviceListService::implementation() {
  return cache_.acquire();
}

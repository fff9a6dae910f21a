/*
 * Gives meter accessors one process-wide cache, which makes implementations through the factory
 * function handed to it.
 */
#include "VXMeterDataAccessorService.h"

#include "VXMeterDataAccessorImplFactory.h"

VXMeterDataAccessorService& VXMeterDataAccessorService::instance() {
  // Built on the first call; C++ makes this initialisation thread-safe.
  static VXMeterDataAccessorService service;
  return service;
}

VXMeterDataAccessorService::VXMeterDataAccessorService()
    : cache_(&VXMeterDataAccessorImplFactory::createVXImpl) {}

std::shared_ptr<VXMeterDataAccessorAbstractImpl> VXMeterDataAccessorService::implementation(
    const QString& deviceID, VXMeterID::ID meterID) {
  return cache_.acquire(deviceID, meterID);
}

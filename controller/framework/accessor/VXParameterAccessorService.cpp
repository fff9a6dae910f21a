/*
 * Gives parameter accessors one process-wide cache, which makes implementations through the
 * factory function handed to it.
 */
#include "VXParameterAccessorService.h"

#include "VXParameterAccessorImplFactory.h"

VXParameterAccessorService& VXParameterAccessorService::instance() {
  // Built on the first call; C++ makes this initialisation thread-safe.
  static VXParameterAccessorService service;
  return service;
}

VXParameterAccessorService::VXParameterAccessorService()
    : cache_(&VXParameterAccessorImplFactory::createVXImpl) {}

std::shared_ptr<VXParameterAccessorAbstractImpl> VXParameterAccessorService::implementation(
    const QString& deviceID, VXParamID::ID paramID) {
  return cache_.acquire(deviceID, paramID);
}

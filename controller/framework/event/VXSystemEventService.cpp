/*
 * Hands out the shared system event implementation through a cache that is given the factory
 * function to create it with.
 */
#include "VXSystemEventService.h"

#include "VXSystemEventImplFactory.h"

VXSystemEventService& VXSystemEventService::instance() {
  // Constructed on the first call, and only once.
  static VXSystemEventService service;
  return service;
}

VXSystemEventService::VXSystemEventService() : cache_(&VXSystemEventImplFactory::createVXImpl) {}

std::shared_ptr<VXSystemEventAbstractImpl> VXSystemEventService::implementation() {
  return cache_.acquire();
}

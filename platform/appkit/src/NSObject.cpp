/*
 * Counts references atomically, so retain and release may come from several threads.
 */
#include <Foundation/NSAutoreleasePool.h>
#include <Foundation/NSObject.h>

NSObject* NSObject::retain() {
  retainCount_.fetch_add(1, std::memory_order_relaxed);
  return this;
}

void NSObject::release() {
  // fetch_sub gives the old count, so 1 means this was the last reference.
  if (retainCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

NSObject* NSObject::autorelease() {
  NSAutoreleasePool::addObject(this);
  return this;
}

NSUInteger NSObject::retainCount() const {
  return retainCount_.load(std::memory_order_relaxed);
}

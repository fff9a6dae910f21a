/*
 * Passes messages about one service to a handler. ServicePublication lists the notifier and calls
 * deliver(), which runs the handler under a NotifierCall.
 */
#include "InterestNotifier.h"

#include "NotifierCall.h"
#include "ServicePublication.h"

namespace platform::kernel {

OSDefineMetaClassAndStructors(InterestNotifier, IONotifier)

bool InterestNotifier::initWith(IOService* service, IOServiceInterestHandler handler, void* target,
                                void* ref) {
  // On failure service_ is still null, so free() has nothing to release.
  if (!IONotifier::init() || !service || !handler) return false;
  service->retain();
  service_ = service;
  handler_ = handler;
  target_ = target;
  ref_ = ref;
  return true;
}

void InterestNotifier::deliver(UInt32 type, void* argument, vm_size_t argSize) {
  NotifierCall call(this);
  if (call.enabled()) handler_(target_, ref_, type, service_, argument, argSize);
}

// Leaves the list first, so later messages no longer pick this notifier up.
void InterestNotifier::remove() {
  ServicePublication::instance().removeInterest(this);
  IONotifier::remove();
}

void InterestNotifier::free() {
  if (service_) service_->release();
  IONotifier::free();
}

}  // namespace platform::kernel

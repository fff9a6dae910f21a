/*
 * Filters service events by notification type and matching dictionary, then calls a handler.
 * ServicePublication asks wants() to choose the notifiers for an event and calls deliver() on them
 * outside its lock.
 */
#include "MatchingNotifier.h"

#include <PlatformKernel/ServiceMatching.h>
#include <libkern/c++/OSString.h>

#include "NotifierCall.h"
#include "ServicePublication.h"

namespace platform::kernel {

OSDefineMetaClassAndStructors(MatchingNotifier, IONotifier)

bool MatchingNotifier::initWith(const OSSymbol* type, OSDictionary* matching,
                                IOServiceMatchingNotificationHandler handler, void* target,
                                void* ref) {
  if (!IONotifier::init() || !type || !matching || !handler) return false;
  // The type becomes one event flag plus firstOnly_: gIOFirstMatchNotification sets match_ and
  // firstOnly_, while gIOMatchedNotification sets match_ alone. An unknown type sets no event flag
  // and is refused.
  publish_ =
      type->isEqualTo(gIOPublishNotification) || type->isEqualTo(gIOFirstPublishNotification);
  match_ = type->isEqualTo(gIOMatchedNotification) || type->isEqualTo(gIOFirstMatchNotification);
  terminate_ = type->isEqualTo(gIOTerminatedNotification);
  if (!publish_ && !match_ && !terminate_) return false;
  firstOnly_ =
      type->isEqualTo(gIOFirstPublishNotification) || type->isEqualTo(gIOFirstMatchNotification);
  matching->retain();
  matching_ = matching;
  handler_ = handler;
  target_ = target;
  ref_ = ref;
  return true;
}

bool MatchingNotifier::wants(bool publish, bool match, bool terminate) const {
  return (publish && publish_) || (match && match_) || (terminate && terminate_);
}

void MatchingNotifier::deliver(IOService* service) {
  if (!serviceMatches(service, matching_)) return;
  if (firstOnly_) {
    std::lock_guard lock(deliveredMutex_);
    // insert() reports false for an id already present, so checking and recording are one step
    // under the lock. The lock is gone before the handler runs.
    if (!delivered_.insert(service->getRegistryEntryID()).second) return;
  }
  NotifierCall call(this);
  if (call.enabled()) handler_(target_, ref_, service, this);
}

void MatchingNotifier::remove() {
  ServicePublication::instance().removeMatching(this);
  IONotifier::remove();
}

void MatchingNotifier::free() {
  if (matching_) matching_->release();
  IONotifier::free();
}

}  // namespace platform::kernel

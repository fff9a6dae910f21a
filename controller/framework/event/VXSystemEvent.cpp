/*
 * Connects a facade to the shared system event implementation: signals are relayed outward from
 * it, while status and sendEvent are forwarded to it.
 */
#include "VXSystemEvent.h"

#include "VXSystemEventAbstractImpl.h"
#include "VXSystemEventService.h"

VXSystemEvent::VXSystemEvent(QObject* parent)
    : QObject(parent), impl_(VXSystemEventService::instance().implementation()) {
  if (impl_ == nullptr) return;
  // Signal-to-signal connections pass the arguments on unchanged. Qt removes them when either
  // object is destroyed, so the destructor has nothing to disconnect.
  connect(impl_.get(), &VXSystemEventAbstractImpl::databaseRefreshed, this,
          &VXSystemEvent::databaseRefreshed);
  connect(impl_.get(), &VXSystemEventAbstractImpl::statusChanged, this,
          &VXSystemEvent::statusChanged);
  connect(impl_.get(), &VXSystemEventAbstractImpl::eventReceived, this,
          &VXSystemEvent::eventReceived);
}

VXSystemEvent::~VXSystemEvent() = default;

VXApplicationMode::ApplicationMode VXSystemEvent::status() const {
  // InvalidApplicationMode stands for a missing implementation, but an implementation may return
  // it too.
  return impl_ != nullptr ? impl_->status() : VXApplicationMode::InvalidApplicationMode;
}

bool VXSystemEvent::sendEvent(VXSystemEventID::ID eventID, const QVariantMap& options) {
  // Held for the call: a handler of its signals may destroy this facade.
  const std::shared_ptr<VXSystemEventAbstractImpl> impl = impl_;
  return impl != nullptr && impl->sendEvent(eventID, options);
}

/*
 * Follows the manager's notifications and binds the first instance that arrives. Binding starts a
 * single-shot timer, and if the instance is not available when it fires, the whole layer is taken
 * down and started again, at most once. Removal of the bound instance undoes the binding and stops
 * the timer.
 */
#include "TestApplication.h"

namespace devicetest {

TestApplication::TestApplication() {
  ClassFactory::create(manager_, this, nullptr);
  manager_->registerNotification(this);
  manager_->initialize();
  firmwareCheck_.setSingleShot(true);
  QObject::connect(&firmwareCheck_, &QTimer::timeout, [this] { checkFirmware(); });
}

TestApplication::~TestApplication() {
  manager_->terminate();
  delete manager_;
}

void TestApplication::notifyInstanceAddRemoveChangeStart() {
  events.push_back("start");
}

void TestApplication::notifyInstanceAddRemoveChangeEnd() {
  events.push_back("end");
}

void TestApplication::notifyInstanceAdded(IInstance* instance) {
  events.push_back("added");
  if (bound_ != nullptr) return;
  bound_ = dynamic_cast<Instance*>(instance);
  if (bound_ == nullptr) return;
  bound_->registerNotification(&observer_);
  hardware_ = std::make_unique<BoundHardware>(bound_);
  hardware_->initialize();
  hardware_->initialSyncProcedure();
  firmwareCheck_.start(kFirmwareWaitMs);
}

void TestApplication::notifyInstanceRemoved(IInstance* instance) {
  events.push_back("removed");
  if (bound_ == nullptr || static_cast<IInstance*>(bound_) != instance) return;
  unbind();
  firmwareCheck_.stop();
}

void TestApplication::unbind() {
  // The facade goes first, while the instance it was built on is still bound.
  hardware_->terminate();
  hardware_.reset();
  bound_->unregisterNotification(&observer_);
  bound_ = nullptr;
}

void TestApplication::checkFirmware() {
  if (bound_ == nullptr || bound_->isAvailable() || restarts_ > 0) return;
  ++restarts_;
  // Kept because unbind() clears bound_.
  Instance* dropped = bound_;
  unbind();
  dropped->terminate();
  // Unregistered during the shutdown, so its removals add no events here.
  manager_->unregisterNotification(this);
  manager_->terminate();
  manager_->registerNotification(this);
  manager_->initialize();
}

}  // namespace devicetest

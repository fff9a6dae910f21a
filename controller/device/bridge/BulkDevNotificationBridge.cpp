/*
 * A change travels from the observer to changed, which sets a flag under the mutex, and from there
 * to idle, which clears the flag and calls the target. Registration comes last in the constructor,
 * so this class's members are ready when the first change arrives.
 */
#include "BulkDevNotificationBridge.h"

#include "BulkDevObserver.h"

BulkDevNotificationBridge::BulkDevNotificationBridge(IBulkDevNotification* target,
                                                     IUsbBulkDev* device,
                                                     std::function<void()> onChanged)
    : onChanged_(std::move(onChanged)),
      device_(device),
      observer_(new BulkDevObserver(this)),
      target_(target) {
  if (device_ != nullptr) device_->RegisterObserver(USBBULKDEV_EVENT_PARAMETER_CHANGED, observer_);
}

BulkDevNotificationBridge::~BulkDevNotificationBridge() {
  withdraw();
  observer_->Release();
}

// The order matters: unregister, then detach, which waits on the observer's mutex, and release the
// device last.
void BulkDevNotificationBridge::withdraw() {
  if (device_ != nullptr) device_->RegisterObserver(0, observer_);
  observer_->detach();
  if (device_ != nullptr) device_->Release();
  device_ = nullptr;
}

void BulkDevNotificationBridge::notifyBulkDevParameterChanged() {
  changed();
}

void BulkDevNotificationBridge::changed() {
  lock();
  changed_ = true;
  unlock();
  if (onChanged_) onChanged_();
}

void BulkDevNotificationBridge::idle() {
  lock();
  // The flag is cleared before the target is called, so a change that arrives during that call is
  // kept for the next idle.
  const bool changed = changed_;
  changed_ = false;
  unlock();
  if (changed && target_ != nullptr) target_->notifyBulkDevParameterChanged();
}

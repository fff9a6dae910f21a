/*
 * Received bytes are appended to incoming_ under the mutex, and idle swaps them into outgoing_ and
 * hands them to the target. Only incoming_ is shared between the threads; outgoing_ belongs to
 * idle, so the target runs without the lock and cannot hold up a delivery.
 */
#include "BulkPortNotificationBridge.h"

#include "BulkPortObserver.h"

namespace {

constexpr uint32_t kReceiveEvents =
    USBBULKPORT_EVENT_DATA_RECEIVED | USBBULKPORT_EVENT_RECEIVE_ERROR;

}  // namespace

BulkPortNotificationBridge::BulkPortNotificationBridge(IBulkPortNotification* target,
                                                       IUsbBulkPort* port,
                                                       std::function<void()> onReceived)
    : onReceived_(std::move(onReceived)),
      port_(port),
      observer_(new BulkPortObserver(this)),
      target_(target) {
  if (port_ != nullptr) port_->RegisterObserver(kReceiveEvents, observer_);
}

BulkPortNotificationBridge::~BulkPortNotificationBridge() {
  withdraw();
  observer_->Release();
}

void BulkPortNotificationBridge::withdraw() {
  if (port_ != nullptr) port_->RegisterObserver(0, observer_);
  observer_->detach();
  if (port_ != nullptr) port_->Release();
  port_ = nullptr;
}

void BulkPortNotificationBridge::notifyBulkPortEvent(const unsigned char* data, int length) {
  received(data, length);
}

void BulkPortNotificationBridge::received(const unsigned char* data, int length) {
  if (data == nullptr || length <= 0) return;
  // The qualified names bind these calls at compile time, without virtual dispatch.
  MutexBulkLibProcess::lock();
  incoming_.insert(incoming_.end(), data, data + length);
  MutexBulkLibProcess::unlock();
  if (onReceived_) onReceived_();
}

void BulkPortNotificationBridge::idle() {
  lock();
  // outgoing_ is empty at this point, since the last idle cleared it, so the swap leaves incoming_
  // empty. Deliveries of 3 and 5 bytes since then reach the target as one block of 8.
  if (!incoming_.empty()) incoming_.swap(outgoing_);
  unlock();
  if (outgoing_.empty()) return;
  if (target_ != nullptr) target_->notifyBulkPortEvent(outgoing_.data(), int(outgoing_.size()));
  outgoing_.clear();
}

/*
 * Keeps a port's waiting messages in arrival order up to a fixed limit. Pushing does not call the
 * handler, so whoever queues a message must call notify() afterwards.
 */
#include "MessageQueue.h"

#include <utility>

namespace platform::mach {

bool MessageQueue::push(std::vector<std::uint8_t> message) {
  if (messages_.size() >= kQueueLimit) return false;
  messages_.push_back(std::move(message));
  return true;
}

bool MessageQueue::pop(std::vector<std::uint8_t>& message) {
  if (messages_.empty()) return false;
  message = std::move(messages_.front());
  messages_.pop_front();
  return true;
}

void MessageQueue::setHandler(ArrivalHandler handler, void* info) {
  handler_ = handler;
  info_ = handler != nullptr ? info : nullptr;
  // Messages already waiting cause one call in total, however many there are.
  if (!messages_.empty()) notify();
}

void MessageQueue::notify() const {
  if (handler_ != nullptr) handler_(info_);
}

}  // namespace platform::mach

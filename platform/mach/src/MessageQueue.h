#pragma once
// The messages waiting on one port, oldest first, and who hears of new ones.
// Used under the port space's lock.

#include <PlatformMach/PortReceiver.h>

#include <cstdint>
#include <deque>
#include <vector>

namespace platform::mach {

class MessageQueue {
 public:
  // False, keeping nothing, when the queue already holds kQueueLimit messages.
  bool push(std::vector<std::uint8_t> message);
  // False when the queue is empty.
  bool pop(std::vector<std::uint8_t>& message);
  size_t size() const { return messages_.size(); }

  // A null handler clears it; a handler set while messages wait hears of them at once.
  void setHandler(ArrivalHandler handler, void* info);
  void notify() const;

 private:
  std::deque<std::vector<std::uint8_t>> messages_;
  ArrivalHandler handler_ = nullptr;
  void* info_ = nullptr;
};

}  // namespace platform::mach

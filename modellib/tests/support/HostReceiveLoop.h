#pragma once
// How the host joins received deliveries into messages with split: work on
// the kept bytes plus the new ones, hand over each complete message, keep what
// is left from where an incomplete message begins.

#include <ModelProtocol/SysExTranslator.h>

#include <cstdint>
#include <vector>

namespace protocoltest {

class HostReceiveLoop {
 public:
  template <typename OnMessage>
  void deliver(const uint8_t* data, uint32_t length, OnMessage&& onMessage) {
    const bool buffered = !kept_.empty();
    if (buffered) kept_.insert(kept_.end(), data, data + length);
    const uint8_t* bytes = buffered ? kept_.data() : data;
    const uint32_t total = buffered ? uint32_t(kept_.size()) : length;
    uint32_t position = 0;
    while (position < total) {
      uint32_t start = 0;
      uint32_t messageLength = 0;
      if (!mixer_protocol::SysExTranslator::split(start, messageLength, position, bytes, total)) {
        position = start;
        break;
      }
      onMessage(bytes + start, messageLength);
      position = start + messageLength;
    }
    if (buffered && position == 0) return;
    if (position >= total) {
      kept_.clear();
    } else if (buffered) {
      kept_.erase(kept_.begin(), kept_.begin() + position);
    } else {
      kept_.assign(bytes + position, bytes + total);
    }
  }

  const std::vector<uint8_t>& kept() const { return kept_; }

 private:
  std::vector<uint8_t> kept_;
};

}  // namespace protocoltest

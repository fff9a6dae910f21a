/*
 * Keeps its state between calls in inMessage_, overflowed_ and pending_, so a message may span
 * several calls of feed.
 */
#include "HostMessageAssembler.h"

namespace sim::mixer {

void HostMessageAssembler::feed(std::span<const uint8_t> bytes, const OnMessage& onMessage) {
  for (uint8_t byte : bytes) {
    if (byte == 0xF0) {
      if (inMessage_) ++interleaved_;
      pending_.assign(1, byte);
      inMessage_ = true;
      overflowed_ = false;
      continue;
    }
    if (!inMessage_) continue;
    if (byte == 0xF7) {
      inMessage_ = false;
      if (!overflowed_) {
        pending_.push_back(byte);
        // The span views pending_, which is cleared next, so the callback must copy what it keeps.
        onMessage(pending_);
      }
      pending_.clear();
      continue;
    }
    if (overflowed_) continue;
    // Leaves room for the F7: a limit of 8 admits seven bytes before it.
    if (pending_.size() + 1 >= limit_) {
      overflowed_ = true;
      pending_.clear();
      pending_.shrink_to_fit();
      continue;
    }
    pending_.push_back(byte);
  }
}

}  // namespace sim::mixer

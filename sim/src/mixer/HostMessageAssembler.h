#pragma once
// Joins the computer's bytes, which arrive in pieces of any size, into whole
// system-exclusive messages. Bytes outside F0 ... F7 are dropped; an F0 inside
// a message starts it again. A message that grows past the limit is dropped
// whole, so a lost F7 cannot make the mixer hold the computer's bytes forever.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace sim::mixer {

class HostMessageAssembler {
 public:
  using OnMessage = std::function<void(std::span<const uint8_t>)>;

  explicit HostMessageAssembler(size_t limit) : limit_(limit) {}

  // Calls onMessage for every message that these bytes complete, in order.
  void feed(std::span<const uint8_t> bytes, const OnMessage& onMessage);
  // Messages cut short by another F0: bytes of two senders interleaved.
  size_t interleaved() const { return interleaved_; }

 private:
  const size_t limit_;
  std::vector<uint8_t> pending_;
  bool inMessage_ = false;
  bool overflowed_ = false;
  size_t interleaved_ = 0;
};

}  // namespace sim::mixer

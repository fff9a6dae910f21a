#pragma once
// The way between the computer's protocol code and one mixer port: complete
// messages out, deliveries back as the computer received them.

#include <cstdint>
#include <span>
#include <vector>

namespace mixertest {

class HostTransport {
 public:
  virtual ~HostTransport() = default;
  virtual void send(std::span<const uint8_t> message) = 0;
  // The deliveries received since the last call, in order.
  virtual std::vector<std::vector<uint8_t>> take() = 0;
};

}  // namespace mixertest

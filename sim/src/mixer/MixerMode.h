#pragma once
// What the mixer does with the computer's messages in one of its modes. The
// mixer starts in its parameter mode; another mode (a firmware update) takes
// over the same way.

#include <cstdint>
#include <span>

namespace sim::mixer {

class MixerMode {
 public:
  virtual ~MixerMode() = default;
  // One whole message (F0 through F7); now is the platform time.
  virtual void handleMessage(std::span<const uint8_t> message, uint64_t now) = 0;
  // The mode's timer, as it last scheduled it on the outbox.
  virtual void tick(uint64_t now) = 0;
};

}  // namespace sim::mixer

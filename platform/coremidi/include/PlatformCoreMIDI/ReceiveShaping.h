#pragma once
// How the receive threads cut and join what the sources received before the
// read callbacks see it, as a MIDI server may: tests set it to show that a
// client copes with any fragmentation and coalescing. The bytes and their
// order never change. Applies from the next delivery on.

#include <cstddef>
#include <cstdint>

#define PLATFORM_COREMIDI_EXPORT __attribute__((visibility("default")))

namespace platform::coremidi {

struct ReceiveShaping {
  // Each packet is cut into packets of at most this many bytes; 0 keeps them.
  size_t maxPacketBytes = 0;
  // What goes to one read callback holds at most this many data bytes, the
  // rest following in further lists; 0 sends each packet list as received.
  size_t maxListBytes = 0;
  // Lists that one connection received within this much platform time of the
  // first still waiting are joined into one delivery; 0 joins none.
  uint64_t coalesceWindowNanos = 0;
};

PLATFORM_COREMIDI_EXPORT void setReceiveShaping(const ReceiveShaping& shaping);
PLATFORM_COREMIDI_EXPORT ReceiveShaping receiveShaping();

}  // namespace platform::coremidi

#pragma once
// Fault switches of a simulated mixer. Each applies to every message the
// mixer sends from the moment it is set, until it is set back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

struct MixerFaults {
  // The longest delivery; at most (and by default) 2048 bytes.
  size_t deliveryLimit = 2048;
  // Offsets into each message at which a new delivery begins.
  std::vector<size_t> splitAt{};
  // Bytes sent before each message.
  std::vector<uint8_t> garbage{};
  // Another maker id in place of the maker's own.
  std::optional<uint8_t> makerId{};
  // Bulk dumps carry a checksum one off.
  bool badChecksum = false;
  // The next this many dumps carry a checksum one off, whatever badChecksum says.
  int badChecksumDumps = 0;
  // Bytes cut off the end of each message (its F7 first); one byte always stays.
  size_t truncateBy = 0;
  // The version request gets no answer.
  bool silentOnVersion = false;
  // How long, on the platform clock, each answer to the computer waits.
  uint64_t replyDelayNanos = 0;
};

}  // namespace sim

#pragma once
// Builds the messages the mixer sends: parameter changes (status 10), bulk
// dumps of chunk files, and the system, status and function replies.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "SevenBitCoding.h"

namespace sim::mixer {

class MixerReplyEncoder {
 public:
  // corruptChecksum: every bulk dump carries a checksum one off (a fault).
  MixerReplyEncoder(uint8_t makerId, bool corruptChecksum)
      : makerId_(makerId), corruptChecksum_(corruptChecksum) {}

  Bytes parameter(uint16_t id, uint16_t channel, int32_t value, bool flagged) const;
  Bytes parameterWithRequestId(uint8_t requestId, uint16_t id, uint16_t channel, int32_t value,
                               bool flagged) const;
  // Small form below a count of 16384, large form from there on.
  Bytes bulkDump(uint32_t chunkId, std::span<const uint8_t> data,
                 std::optional<uint8_t> requestId) const;
  Bytes version(std::string_view text) const;
  Bytes modelId(uint8_t id) const;
  // Four lists of entry bytes (state | type << 3).
  Bytes portStatus(const std::array<std::vector<uint8_t>, 4>& lists) const;
  Bytes meterLevels(std::span<const uint16_t> levels) const;
  Bytes meterDb(std::span<const int16_t> values) const;
  Bytes hdmiInfo(std::span<const uint8_t> bytes) const;
  // Function 02 with a sub-code and a result (save 01, discard 04).
  Bytes configResult(uint8_t sub, uint32_t result) const;
  Bytes factoryReset() const;

 private:
  Bytes change(uint8_t category) const;
  // A status message of 14-bit meter values (level 02, dB 03).
  template <typename Value>
  Bytes meters(uint8_t sub, std::span<const Value> values) const;
  static void close(Bytes& message) { message.push_back(0xF7); }

  const uint8_t makerId_;
  const bool corruptChecksum_;
};

}  // namespace sim::mixer

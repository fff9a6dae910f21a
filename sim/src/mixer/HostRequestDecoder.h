#pragma once
// Decodes one whole message from the computer (F0 through F7). Anything the
// mixer does not take (another maker's or model's message, a wrong length, a
// bulk dump whose count or checksum is wrong) gives nullopt and is ignored.

#include <cstdint>
#include <optional>
#include <span>

#include "HostRequest.h"

namespace sim::mixer {

class HostRequestDecoder {
 public:
  explicit HostRequestDecoder(uint8_t makerId) : makerId_(makerId) {}

  std::optional<HostRequest> decode(std::span<const uint8_t> message) const;

 private:
  static std::optional<HostRequest> parameterMessage(bool request, uint8_t category,
                                                     std::span<const uint8_t> body);
  static std::optional<HostRequest> systemMessage(bool request, std::span<const uint8_t> body);
  static std::optional<HostRequest> memoryMessage(bool request, std::span<const uint8_t> body);
  static std::optional<HostRequest> statusMessage(bool request, std::span<const uint8_t> body);
  static std::optional<HostRequest> functionMessage(bool request, std::span<const uint8_t> body);
  static std::optional<HostRequest> dumpRequest(std::span<const uint8_t> body);
  static std::optional<HostRequest> bulkDump(bool large, std::span<const uint8_t> message);

  const uint8_t makerId_;
};

}  // namespace sim::mixer

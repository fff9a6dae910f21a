#pragma once
// What makes a simulated mixer one model: its parameter memory, the answers
// to the identity queries and the number of its meters.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct MixerProfile {
  std::string name;
  uint16_t modelNumber;  // the memory's model: 0 QK10, 1 QK20
  uint8_t modelId;       // the edition the model-id request answers: 0 standard
  // Sixteen-character records, name then version, each padded with blanks.
  std::string firmwareVersion;
  // Port status lists in message order (input, playback, mix bus, output);
  // each entry is state | type << 3.
  std::array<std::vector<uint8_t>, 4> portStatus;
  std::vector<uint8_t> hdmiInfo;
  uint16_t meterCount;
};

// The built-in profile of "QK10" or "QK20"; nullopt for any other name.
std::optional<MixerProfile> mixerProfile(std::string_view model);

}  // namespace sim

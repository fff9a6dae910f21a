#pragma once
// What a mixer keeps besides its parameter memory: the settings a test can
// change and the one chunk the memory does not hold.

#include <sim/MixerFaults.h>
#include <sim/MixerProfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sim::mixer {

struct MixerState {
  const MixerProfile& profile;
  MixerFaults faults{};
  std::vector<uint16_t> meterLevels{};
  std::vector<int16_t> meterDb{};
  // The values that follow the test signal at every meter tick.
  std::vector<bool> meterMoving{};
  // The version records the mixer reports; a firmware update rewrites them.
  std::string firmwareVersion = profile.firmwareVersion;
  // The edition the model-id request answers and the HDMI input's ten codes;
  // a test may change either.
  uint8_t modelId = profile.modelId;
  std::vector<uint8_t> hdmiInfo = profile.hdmiInfo;
  // Chunk 2 has no meaning to the mixer; it keeps what it was sent.
  std::vector<uint8_t> chunk2{};
  // The settings categories of every store the computer asked for, in turn.
  std::vector<uint32_t> stores{};
};

}  // namespace sim::mixer

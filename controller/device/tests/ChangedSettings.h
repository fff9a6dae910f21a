#pragma once
// Every setting of a simulated mixer moved off the value it holds, on every
// bus and channel, before the computer sees the mixer: a computer whose
// memory was not filled from the mixer then differs from it everywhere.

#include <sim/SimulatedMixer.h>

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

namespace devicetest {

// The working parameters; the ids above them are the mixer's backups.
inline constexpr uint16_t kWorkingParameters = 375;

// What neither a dump nor the initial synchronisation carries: the old-style
// EQ items, which the newer EQs replace, and hdmi_4k.
inline bool outsideTheSync(uint16_t id) {
  return (id >= 19 && id <= 32) || (id >= 214 && id <= 231) || (id >= 240 && id <= 257) ||
         id == 263;
}

inline void changeEverySetting(sim::SimulatedMixer& mixer) {
  std::vector<std::tuple<uint16_t, uint16_t, int32_t>> untouched;
  for (uint16_t id = 0; id < kWorkingParameters; ++id) {
    for (uint16_t channel = 0; channel < mixer.channelCount(id); ++channel) {
      const std::optional<int32_t> held = mixer.parameter(id, channel);
      if (!held) continue;
      if (outsideTheSync(id)) {
        untouched.emplace_back(id, channel, *held);
        continue;
      }
      // One up, or one down where the top of the range clamps it back.
      mixer.turnKnob(id, channel, *held + 1);
      if (mixer.parameter(id, channel) == held) mixer.turnKnob(id, channel, *held - 1);
    }
  }
  // The mixer's own rules may have moved them along with the others.
  for (const auto& [id, channel, held] : untouched) {
    if (mixer.parameter(id, channel) != held) mixer.turnKnob(id, channel, held);
  }
}

}  // namespace devicetest

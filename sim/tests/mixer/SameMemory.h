#pragma once
// Whether a computer's parameter memory holds what the simulated mixer holds:
// the same channels for every item and the same value in every element.

#include <ModelLib/IMemAPI.h>
#include <gtest/gtest.h>
#include <sim/SimulatedMixer.h>

#include <optional>

namespace mixertest {

inline void expectSameMemory(IMemAPI& host, sim::SimulatedMixer& mixer) {
  constexpr uint16_t kItemCount = 854;
  int compared = 0;
  for (uint16_t id = 0; id < kItemCount; ++id) {
    const uint16_t channels = mixer.channelCount(id);
    uint16_t hostChannels = 0;
    host.GetPrmChNum(id, hostChannels);
    ASSERT_EQ(hostChannels, channels) << "id " << id;
    for (uint16_t channel = 0; channel < channels; ++channel) {
      for (uint16_t index = 0; index < mixer.elementCount(id); ++index) {
        int32_t hostValue = -1;
        ASSERT_EQ(host.GetPrm(id, channel, &hostValue, index), S_OK)
            << "id " << id << " channel " << channel << " index " << index;
        ASSERT_EQ(std::optional(hostValue), mixer.parameter(id, channel, index))
            << "id " << id << " channel " << channel << " index " << index;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, kItemCount);
}

}  // namespace mixertest

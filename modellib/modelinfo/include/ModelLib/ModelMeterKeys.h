#pragma once
// The meter keys, shared by the model plug-ins and the controller: entry i is
// meter index i, with the number of its first meter value and its values.

#include <cstdint>

struct ModelMeterKey {
  const char* key;
  uint16_t start;
  uint16_t count;
};

inline constexpr uint16_t kMeterKeyCount = 6;
inline constexpr ModelMeterKey g_meterids[kMeterKeyCount] = {
    {"meter_mic_input", 0, 2}, {"meter_mic_output", 2, 2}, {"meter_pc_in", 4, 16},
    {"meter_hdmi_in", 20, 16}, {"meter_game_mix", 36, 16}, {"meter_stream_mix", 52, 16},
};

#pragma once
// What one meter source of a simulated mixer shows: a steady level, or a
// test signal that sweeps each of its values between silence and full scale.

#include <cstdint>

namespace sim {

struct MeterSignal {
  // The bottom of the controller's meters: nothing is drawn.
  static constexpr int16_t kSilentDb = -600;
  int16_t db = kSilentDb;  // tenths of a decibel, for a steady level
  bool moving = false;
};

}  // namespace sim

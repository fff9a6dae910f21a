#pragma once
// The two bytes that name the mixer family in every message it reads or
// sends: the group after the message type, and the model byte.

#include <cstdint>

namespace sim::mixer {

inline constexpr uint8_t kModelGroup = 0x3E;
inline constexpr uint8_t kModelByte = 0x14;

}  // namespace sim::mixer

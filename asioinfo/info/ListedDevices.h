#pragma once
// The device names the maker's audio server plug-in gives its devices (the
// model name, and " DAW" after it for the split devices), in the order they
// are compared, with each model's flag; only models the build configures.

#include <array>
#include <cstdint>

namespace Quenhardt {

struct ListedDevice {
  const char* name;
  uint8_t flag;
};

inline constexpr std::array<ListedDevice, 4> kListedDevices = {{
    {"Quenhardt TK9X", 1},
    {"Quenhardt TK5X", 0},
    {"Quenhardt TK9X DAW", 1},
    {"Quenhardt TK5X DAW", 0},
}};

}  // namespace Quenhardt

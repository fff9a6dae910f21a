#pragma once
#include <cstdint>
#include <vector>

// One received system-exclusive message, F0 through F7.
struct MidiReceiveData {
  std::vector<uint8_t> bytes;

  uint32_t length() const { return uint32_t(bytes.size()); }
};

#pragma once
// The numbers a simulated mixer's meter messages carry for a level in tenths
// of a decibel, and its test signal.

#include <cstddef>
#include <cstdint>

namespace sim::mixer {

// The level code of the level message: the meter's lowest code at -60 dB up
// to its highest below full scale at 0 dB, 0 below.
uint16_t meterLevelCode(int16_t db);
// The test signal of the index-th meter value at a platform time: a triangle
// from silence to 0 dB and back every 3 s, each value a quarter second after
// the one before, so neighbouring bars differ.
int16_t testSignalDb(uint64_t now, size_t index);

}  // namespace sim::mixer

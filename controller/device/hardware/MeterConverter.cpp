/*
 * Looks a report number up in ascending threshold tables and answers with how many thresholds it
 * has reached. Each public method picks the table for the requested segment count, narrows the raw
 * number to 16 bits and leaves the counting to one shared binary search. Nothing is stored between
 * calls. An unsupported segment count travels through as an empty span and comes out as false.
 */
#include "MeterConverter.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace {

// The last threshold of each table is a stop value no report reaches.
constexpr uint16_t kLevel30[] = {2026, 2435, 2845, 3255, 3664, 4073, 4483, 4790, 5098, 5404,
                                 5712, 6019, 6326, 6531, 6736, 6838, 6941, 7043, 7145, 7247,
                                 7350, 7453, 7555, 7657, 7760, 7862, 7965, 8067, 8169, 32768};
constexpr uint16_t kLevel37[] = {2026, 2435, 2845, 3255, 3562, 3869, 4176, 4483, 4688, 4893,
                                 5098, 5302, 5507, 5712, 5865, 6019, 6173, 6326, 6429, 6531,
                                 6633, 6736, 6838, 6941, 7043, 7145, 7247, 7350, 7453, 7555,
                                 7657, 7760, 7862, 7965, 8067, 8169, 32768};
constexpr uint16_t kLevel49[] = {3255, 3459, 3664, 3869, 4022, 4176, 4329, 4483, 4637, 4790,
                                 4944, 5098, 5251, 5404, 5558, 5712, 5865, 6019, 6173, 6326,
                                 6429, 6531, 6633, 6736, 6838, 6941, 7043, 7145, 7196, 7247,
                                 7299, 7350, 7401, 7453, 7504, 7555, 7606, 7657, 7708, 7760,
                                 7811, 7862, 7913, 7965, 8016, 8067, 8118, 8169, 32768};
constexpr uint16_t kLevel53[] = {2026, 2435, 2845, 3050, 3255, 3459, 3664, 3869, 4022, 4176, 4329,
                                 4483, 4637, 4790, 4944, 5098, 5251, 5404, 5558, 5712, 5865, 6019,
                                 6173, 6326, 6429, 6531, 6633, 6736, 6838, 6941, 7043, 7145, 7196,
                                 7247, 7299, 7350, 7401, 7453, 7504, 7555, 7606, 7657, 7708, 7760,
                                 7811, 7862, 7913, 7965, 8016, 8067, 8118, 8169, 32768};

// Entry i of a decibel table is the partner of entry i in the level table of the same size: 3255
// stands beside -480 in all four pairs, and 8169 beside 0. Change the two together, or the same
// signal lights different segments depending on the kind of report.
constexpr int32_t kDb30[] = {-600, -560, -520, -480, -440, -400, -360, -330, -300, -270,
                             -240, -210, -180, -160, -140, -130, -120, -110, -100, -90,
                             -80,  -70,  -60,  -50,  -40,  -30,  -20,  -10,  0,    8191};
// The stop value 131071 does not fit in 16 bits, which is why the decibel tables hold int32_t.
constexpr int32_t kDb37[] = {-600, -560, -520, -480, -450, -420, -390,  -360, -340, -320,
                             -300, -280, -260, -240, -225, -210, -195,  -180, -170, -160,
                             -150, -140, -130, -120, -110, -100, -90,   -80,  -70,  -60,
                             -50,  -40,  -30,  -20,  -10,  0,    131071};
constexpr int32_t kDb49[] = {-480, -460, -440, -420, -405, -390, -375, -360, -345, -330,
                             -315, -300, -285, -270, -255, -240, -225, -210, -195, -180,
                             -170, -160, -150, -140, -130, -120, -110, -100, -95,  -90,
                             -85,  -80,  -75,  -70,  -65,  -60,  -55,  -50,  -45,  -40,
                             -35,  -30,  -25,  -20,  -15,  -10,  -5,   0,    8191};
constexpr int32_t kDb53[] = {-600, -560, -520, -500, -480, -460, -440, -420, -405, -390, -375,
                             -360, -345, -330, -315, -300, -285, -270, -255, -240, -225, -210,
                             -195, -180, -170, -160, -150, -140, -130, -120, -110, -100, -95,
                             -90,  -85,  -80,  -75,  -70,  -65,  -60,  -55,  -50,  -45,  -40,
                             -35,  -30,  -25,  -20,  -15,  -10,  -5,   0,    8191};

// Level and decibel lookups share this choice. The empty span for other counts is the failure mark
// that countAtOrBelow tests for.
template <typename T>
std::span<const T> table(unsigned short segments, std::span<const T> t30, std::span<const T> t37,
                         std::span<const T> t49, std::span<const T> t53) {
  switch (segments) {
    case 30:
      return t30;
    case 37:
      return t37;
    case 49:
      return t49;
    case 53:
      return t53;
    default:
      return {};
  }
}

// The thresholds must be in ascending order for the binary search. upper_bound finds the first
// threshold greater than the input, so a number equal to a threshold counts as having reached it:
// in the 30 table, level 2025 gives 0, 2026 gives 1 and 8169 gives 29.
template <typename T, typename V>
bool countAtOrBelow(std::span<const T> thresholds, V input, unsigned short& segment) {
  if (thresholds.empty()) return false;
  segment = static_cast<unsigned short>(
      std::upper_bound(thresholds.begin(), thresholds.end(), input) - thresholds.begin());
  return true;
}

}  // namespace

bool MeterConverter::convertLevel2SegNum(unsigned short segments, unsigned int level,
                                         unsigned short& segment) {
  // The template argument is spelled out because it cannot be deduced from plain arrays; with it
  // given, they convert to spans. Bits above the low 16 drop out, so 0x107EA is looked up as 2026.
  return countAtOrBelow(table<uint16_t>(segments, kLevel30, kLevel37, kLevel49, kLevel53),
                        uint16_t(level & 0xFFFF), segment);
}

bool MeterConverter::convertDB2SegNum(unsigned short segments, unsigned int value,
                                      unsigned short& segment) {
  // The step through int16_t restores the sign: 0xFFF6 becomes -10, which is segment 28 of the 30
  // table. Without it the number would be 65526 and pass every threshold there.
  return countAtOrBelow(table<int32_t>(segments, kDb30, kDb37, kDb49, kDb53),
                        int32_t(int16_t(uint16_t(value & 0xFFFF))), segment);
}

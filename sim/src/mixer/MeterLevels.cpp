/*
 * Turns a level in tenths of a decibel into a meter code, and platform time into a moving test
 * level, by integer arithmetic with no stored state.
 */
#include "MeterLevels.h"

#include <sim/MeterSignal.h>

namespace sim::mixer {

namespace {

constexpr int kLowestCode = 2026;
constexpr int kHighestCode = 8169;
constexpr uint64_t kPeriodNanos = 3'000'000'000;
constexpr uint64_t kStaggerNanos = 250'000'000;

}  // namespace

uint16_t meterLevelCode(int16_t db) {
  if (db < MeterSignal::kSilentDb) return 0;
  if (db >= 0) return kHighestCode;
  const int span = -MeterSignal::kSilentDb;
  // Halfway up the span the offset 3071.5 truncates to 3071, giving 5097.
  return uint16_t(kLowestCode + (db + span) * (kHighestCode - kLowestCode) / span);
}

int16_t testSignalDb(uint64_t now, size_t index) {
  const uint64_t phase = (now + index * kStaggerNanos) % kPeriodNanos;
  const uint64_t half = kPeriodNanos / 2;
  // Past the halfway point the phase is mirrored: 2.25 s rises like 0.75 s.
  const uint64_t rise = phase < half ? phase : kPeriodNanos - phase;
  const int span = -MeterSignal::kSilentDb;
  return int16_t(MeterSignal::kSilentDb + int(rise * uint64_t(span) / half));
}

}  // namespace sim::mixer

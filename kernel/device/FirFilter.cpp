/*
 * Smooths a series of values with a weighted average over a 32-entry ring; initialize seeds the
 * history before calcurate is called for each new value.
 */
#include "FirFilter.h"

const UInt32 FirFilter::m_coefArray[32] = {1,   4,   9,   15,  25,  36,  48,  60,  71,  83,  94,
                                           104, 112, 118, 121, 123, 123, 121, 118, 112, 104, 94,
                                           83,  71,  60,  48,  36,  25,  15,  9,   4,   1};

UInt64 FirFilter::initialize(UInt64 value) {
  return initialize(value, 0);
}

UInt64 FirFilter::initialize(UInt64 value, UInt64 step) {
  // With value 100 and step 1, slots 0 to 30 become 69 to 99.
  for (UInt32 k = 0; k < 31; ++k) history_[k] = value - (31 - k) * step;
  index_ = 31;
  return calcurate(value);
}

UInt64 FirFilter::calcurate(UInt64 value) {
  history_[index_] = value;
  UInt64 sum = 0;
  for (UInt32 k = 0; k < 32; ++k) sum += m_coefArray[k] * history_[(index_ + k) % 32];
  index_ = (index_ + 1) % 32;
  return sum >> 11;
}

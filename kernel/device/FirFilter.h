#pragma once
// A 32-tap smoothing filter in integer arithmetic: the coefficients sum to
// 2048, so the weighted sum is scaled back with a shift instead of a division.

#include <libkern/OSTypes.h>

class FirFilter {
 public:
  virtual ~FirFilter() = default;

  UInt64 initialize(UInt64 value);
  UInt64 initialize(UInt64 value, UInt64 step);
  UInt64 calcurate(UInt64 value);

  static const UInt32 m_coefArray[32];

 private:
  UInt32 index_ = 0;
  UInt64 history_[32] = {};
};

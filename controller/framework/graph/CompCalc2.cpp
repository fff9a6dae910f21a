#include "CompCalc2.h"

#include <algorithm>

bool CompCalc2::setThreshold(double threshold) {
  threshold_ = threshold;
  return true;
}

bool CompCalc2::setRatio(double ratio) {
  ratio_ = std::clamp(ratio, 0.0, 1.0);
  return true;
}

bool CompCalc2::setKnee(double knee) {
  knee_ = knee;
  return true;
}

bool CompCalc2::setGain(double gain) {
  gain_ = gain;
  return true;
}

double CompCalc2::CalcCompressor(double x) const {
  const double d = x - threshold_;
  if (knee_ == 0) return d <= 0 ? x + gain_ : x - d * ratio_ + gain_;
  if (!(knee_ > 0)) return 0;
  const double u = d / knee_;
  if (u < -1) return x + gain_;
  // A quadratic from T - k to T + k that meets both straight parts without a step or a bend.
  if (u < 1) return x + (u + 1) * (u + 1) * (-0.25 * knee_ * ratio_) + gain_;
  return x - d * ratio_ + gain_;
}

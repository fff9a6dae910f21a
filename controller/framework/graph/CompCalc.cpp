/*
 * Computes a compressor's output level from its input level, with settings that arrive as table
 * indices. setDrive and setOffset each recompute the threshold from both stored values, so their
 * order does not matter; setRatio and setKnee only store what getCompCurve later reads.
 * calcThreshold bounds the threshold only from below, and gainMakeup then brings it down to 0 at
 * most.
 */
#include "CompCalc.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double kRatios[CompCalc::kRatioCount] = {
    // 1.00 .. 4.00 in steps of 0.05
    1.00, 1.05, 1.10, 1.15, 1.20, 1.25, 1.30, 1.35, 1.40, 1.45, 1.50, 1.55, 1.60, 1.65, 1.70, 1.75,
    1.80, 1.85, 1.90, 1.95, 2.00, 2.05, 2.10, 2.15, 2.20, 2.25, 2.30, 2.35, 2.40, 2.45, 2.50, 2.55,
    2.60, 2.65, 2.70, 2.75, 2.80, 2.85, 2.90, 2.95, 3.00, 3.05, 3.10, 3.15, 3.20, 3.25, 3.30, 3.35,
    3.40, 3.45, 3.50, 3.55, 3.60, 3.65, 3.70, 3.75, 3.80, 3.85, 3.90, 3.95, 4.00,
    // 4.1 .. 5.0
    4.1, 4.2, 4.3, 4.4, 4.5, 4.6, 4.7, 4.8, 4.9, 5.0,
    // 5.2 .. 7.0
    5.2, 5.4, 5.6, 5.8, 6.0, 6.2, 6.4, 6.6, 6.8, 7.0,
    // 7.5 .. 10
    7.5, 8.0, 8.5, 9.0, 9.5, 10,
    // 11 .. 20
    11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
    // 22 .. 40
    22, 24, 26, 28, 30, 32, 34, 36, 38, 40,
    // 45 .. 70
    45, 50, 55, 60, 65, 70,
    // 80 .. 3000
    80, 90, 100, 150, 200, 300, 500, 3000};

constexpr double kThresholdFloor = -54;

// Truncation toward zero that saturates instead of leaving the int range (NaN gives 0); the range
// is symmetric so that the drive index can be negated.
int truncToInt(double x) {
  // Tested first because clamp lets NaN through and converting NaN to int is undefined.
  if (std::isnan(x)) return 0;
  return static_cast<int>(std::clamp(std::trunc(x), double(-INT_MAX), double(INT_MAX)));
}

// 20 log10(10^(-slope v)): how the curve's terms have always been evaluated.
double reduction(double slope, double v) {
  return 20 * std::log10(std::pow(10.0, -slope * v));
}

}  // namespace

double CompCalc::Table2Threshold(int index) {
  return -index * 0.2;
}
double CompCalc::Table2ThresholdOffset(int index) {
  return index * 0.2 - 20;
}
double CompCalc::Table2Ratio(int index) {
  if (index >= kRatioCount) return 0;
  return kRatios[std::max(index, 0)];
}

double CompCalc::effectiveThreshold() const {
  // Eases the offset in as the drive falls from 0 to -6.2, where both formulas meet. Drive -2 with
  // offset -10 gives -2 * -12 / -6.2, about -3.87, instead of -12.
  if (offset_ < 0 && drive_ >= -6.2) return drive_ * (offset_ + drive_) / -6.2;
  return offset_ + drive_;
}

int CompCalc::setDrive(double index) {
  // Index 10.9 truncates to 10, so -10 is returned and the drive becomes -2.
  const int negated = -truncToInt(index);
  drive_ = negated * 0.2;
  threshold_ = std::clamp(effectiveThreshold(), kThresholdFloor, 0.0);
  return negated;
}

void CompCalc::setOffset(double index) {
  offset_ = truncToInt(index) * 0.2 - 20;
  threshold_ = std::clamp(effectiveThreshold(), kThresholdFloor, 0.0);
}

void CompCalc::setRatio(double index) {
  // The share of the excess that is removed: index 60 is ratio 4, so the slope is 0.75; ratio 1
  // gives 0.
  slope_ = 1 - 1 / kRatios[std::clamp(truncToInt(index), 0, kRatioCount - 1)];
}

void CompCalc::setKnee(int mode) {
  kneeMode_ = mode;
}

bool CompCalc::calcThreshold() {
  threshold_ = std::max(effectiveThreshold(), kThresholdFloor);
  return true;
}

void CompCalc::gainMakeup() {
  threshold_ = std::clamp(threshold_, kThresholdFloor, 0.0);
}

double CompCalc::getCompCurve(double x) const {
  // The excess in units of 20 dB. The limit of -1.5 lies below both knees, so it never changes the
  // result.
  const double u = std::max(x - threshold_, -30.0) / 20;
  // Knee mode 1 bends over u = -0.5 .. 0.5, mode 0 over -1.3 .. 1.3 (0.19231 = 1 / (4 * 1.3)).
  double half = 0;
  double factor = 0;
  // A threshold of exactly 0, or any other mode, leaves half at 0: a hard knee.
  if (threshold_ != 0 && kneeMode_ == 1) {
    half = 0.5;
    factor = 0.5;
  } else if (threshold_ != 0 && kneeMode_ == 0) {
    half = 1.3;
    factor = 0.19231;
  }
  // With threshold -20 and slope 0.75, input 0 has u = 1, loses 15 dB and gives -15.
  if (u > half) return x + reduction(slope_, u);
  if (u <= -half) return x;
  // The square is 0 at -half and reaches about half at +half, so the knee joins both straight
  // parts. In mode 1, u = 0 gives 0.125, a loss of 1.875 dB at slope 0.75.
  return x + reduction(slope_, factor * (u + half) * (u + half));
}

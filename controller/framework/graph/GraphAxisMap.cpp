#include "GraphAxisMap.h"

#include <algorithm>
#include <cmath>

// A refused value only clears its flag and leaves the stored one. An accepted value is stored,
// with the coefficients recomputed, when it differs; giving the stored value again after a
// refusal makes the axis valid again, since that value was accepted when it was stored.
template <typename Store>
bool GraphAxisMap::accept(bool acceptable, bool& valid, bool differs, Store store) {
  valid = acceptable;
  if (acceptable && differs) {
    store();
    updateMapCoef();
  }
  return acceptable;
}

bool GraphAxisMap::updateAxisRange(double min, double max) {
  // A range that is not finite would make the slices run without end.
  return accept(std::isfinite(min) && std::isfinite(max) && min <= max, rangeValid_,
                min != rangeMin_ || max != rangeMax_, [&] {
                  rangeMin_ = min;
                  rangeMax_ = max;
                });
}

bool GraphAxisMap::updateCanvasLen(double len) {
  return accept(std::isfinite(len) && len >= 0, canvasLenValid_, len != canvasLen_,
                [&] { canvasLen_ = len; });
}

bool GraphAxisMap::updateMapType(MapType type, bool inverted) {
  return accept(type == Linear || type == Logarithmic, mapTypeValid_,
                type != mapType_ || inverted != inverted_, [&] {
                  mapType_ = type;
                  inverted_ = inverted;
                });
}

void GraphAxisMap::updateMapCoef() {
  switch (mapType_) {
    case Linear:
      coef_ = canvasLen_ / (rangeMax_ - rangeMin_);
      offset_ = rangeMin_;
      break;
    case Logarithmic:
      coef_ = canvasLen_ / std::log10(rangeMax_ / rangeMin_);
      offset_ = std::log10(rangeMin_);
      break;
    default:
      break;
  }
}

double GraphAxisMap::map(const double& value) const {
  double p = 0;
  if (mapType_ == Linear) {
    p = coef_ * (value - offset_);
  } else if (mapType_ == Logarithmic && !(value < 0)) {  // NaN stays NaN
    p = coef_ * (std::log10(value) - offset_);
  }
  return inverted_ ? canvasLen_ - p : p;
}

double GraphAxisMap::remap(const double& position) const {
  const double u = inverted_ ? canvasLen_ - position : position;
  switch (mapType_) {
    case Linear:
      return u / coef_ + offset_;
    case Logarithmic:
      return std::pow(10.0, u / coef_ + offset_);
    default:
      return 0;
  }
}

bool GraphAxisMap::hasInvalidMapSetting() const {
  if (!rangeValid_ || !canvasLenValid_ || !mapTypeValid_) return true;
  return mapType_ == Logarithmic && (rangeMin_ <= 0 || rangeMax_ <= 0);
}

std::vector<double> GraphAxisMap::sliceAxisRange(double interval) const {
  if (hasInvalidMapSetting() || !std::isfinite(interval) || !(interval > 0)) return {};
  const double start = std::ceil(rangeMin_ / interval) * interval;
  const double steps = std::trunc((std::floor(rangeMax_ / interval) * interval - start) / interval);
  if (!std::isfinite(steps) || steps < 0 || steps + 1 > kMaxSliceCount) return {};
  const auto n = static_cast<std::size_t>(steps);
  std::vector<double> values;
  values.reserve(n + 1);
  for (std::size_t i = 0; i <= n; ++i) values.push_back(static_cast<double>(i) * interval + start);
  return values;
}

std::vector<double> GraphAxisMap::sliceAxisRangeInCanvas(double step) const {
  if (hasInvalidMapSetting() || canvasLen_ < 0 || !std::isfinite(step)) return {};
  // Positions advance by whole pixels; a step below one pixel would never advance.
  const double pixels = std::trunc(step);
  if (pixels < 1 || std::floor(canvasLen_ / pixels) + 1 > kMaxSliceCount) return {};
  std::vector<double> values;
  for (double p = 0; p <= canvasLen_; p += pixels) values.push_back(remap(p));
  return values;
}

std::vector<double> GraphAxisMap::logSliceAxisRange(std::vector<int> digits) const {
  if (hasInvalidMapSetting()) return {};
  const double s = rangeMin_ > 0 ? rangeMin_ : 0.01;
  int k = static_cast<int>(std::floor(std::log10(s)));
  // Near the smallest doubles 10^k underflows; keep the leading digit a digit.
  int d = static_cast<int>(std::clamp(std::floor(s / std::pow(10.0, k)), 1.0, 9.0));
  std::vector<double> values;
  // The range is finite, so 10^k passes rangeMax within some 630 decades: the list stays far
  // below kMaxSliceCount.
  for (;;) {
    const double decade = std::pow(10.0, k);
    for (int digit = d; digit <= 9; ++digit) {
      const double v = decade * digit;
      if (v > rangeMax_) return values;
      if (std::find(digits.begin(), digits.end(), digit) != digits.end()) values.push_back(v);
    }
    ++k;
    d = 1;
  }
}

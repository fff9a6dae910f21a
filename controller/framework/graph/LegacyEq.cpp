#include "LegacyEq.h"

#include <algorithm>
#include <cmath>

namespace {

// e^x for x >= 0 by range reduction to |r| <= ln 2 / 2 and a continued fraction; the legacy
// curves are defined by this evaluation.
double legacyExp(double x) {
  if (std::isnan(x)) return x;
  if (x > 1000) return HUGE_VAL;  // beyond the double range; keeps k a small integer
  const int k = static_cast<int>(x / eqmath::kLn2 + 0.5);
  const double r = x - k * eqmath::kLn2;
  const double r2 = r * r;
  const double t = 2 + r2 / (6 + r2 / (10 + r2 / 14));
  double result = (t + r) / (t - r);
  double base = 2;
  for (int e = k; e > 0; e >>= 1) {
    if (e & 1) result *= base;
    base *= base;
  }
  return result;
}

// Two identical first-order sections (p0 + p1 z^-1) / (q0 + q1 z^-1) multiplied out.
FilterCoef squaredFirstOrder(double p0, double p1, double q0, double q1) {
  const double q00 = q0 * q0;
  return {p0 * p0 / q00, 2 * p0 * p1 / q00, p1 * p1 / q00, -2 * q0 * q1 / q00, -q1 * q1 / q00};
}

}  // namespace

void calcLegacyCoef(FilterCoef& coef, int fs, unsigned type, double q, double gain, double f) {
  const double rate = fs > 44100 ? fs : 44100;
  const double fc = std::max(f, 15.0);
  const double qc = std::max(q, 0.1);
  if (gain == 0 ||
      (type != kLegacyPeaking && type != kLegacyLowShelf && type != kLegacyHighShelf)) {
    MusicalEq::setCoefThru(&coef);
    return;
  }
  const double k = std::tan(eqmath::kPi * fc / rate);
  const double k2 = k * k;
  const double v = legacyExp(std::fabs(gain) / 20 * eqmath::kLn10);
  const bool boost = gain > 0;
  if (type == kLegacyPeaking) {
    const double n = boost ? v * k / qc : k / qc;
    const double d = boost ? k / qc : v * k / qc;
    const double norm = 1 + d + k2;
    coef = {(1 + n + k2) / norm, 2 * (k2 - 1) / norm, (1 - n + k2) / norm, 2 * (1 - k2) / norm,
            -(1 - d + k2) / norm};
    return;
  }
  const double r = std::sqrt(v);
  const double rk = r * k;
  if (type == kLegacyLowShelf) {
    coef = boost ? squaredFirstOrder(1 + rk, -(1 - rk), 1 + k, -(1 - k))
                 : squaredFirstOrder(1 + k, -(1 - k), 1 + rk, -(1 - rk));
  } else {
    coef = boost ? squaredFirstOrder(k + r, k - r, k + 1, k - 1)
                 : squaredFirstOrder(k + 1, k - 1, k + r, k - r);
  }
}

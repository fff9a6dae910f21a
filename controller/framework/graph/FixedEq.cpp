/*
 * Turns a prewarped frequency and a Q into filter coefficients by the bilinear transform. Callers
 * run prewarp first and pass its result as k; the second-order designs supply only a numerator and
 * share secondOrder.
 */
#include "FixedEq.h"

#include <algorithm>
#include <cmath>

namespace FixedEq {
namespace {

// The shared denominator of the second-order forms.
FilterCoef secondOrder(double k, double q, double b0, double b1, double b2) {
  const double k2 = k * k;
  const double norm = 1 + k / q + k2;
  // Divided by norm so the leading denominator term is 1. The last two values are the negated
  // feedback terms, to be added rather than subtracted.
  return {b0 / norm, b1 / norm, b2 / norm, 2 * (1 - k2) / norm, -(1 - k / q + k2) / norm};
}

}  // namespace

double prewarp(double f, double fs) {
  return std::tan(eqmath::kPi * std::max(f, 15.0) / fs);
}

FilterCoef bandPass(double k, double q, double gain) {
  // Keeps k / qc finite; the pass filters use qb as given, so it must not be 0.
  const double qc = std::max(q, 0.1);
  const double k2 = k * k;
  if (gain >= 0) return secondOrder(k, qc, k / qc, 0, -k / qc);
  // These zeros lie on the unit circle at the centre frequency, which is removed completely.
  return secondOrder(k, qc, 1 + k2, 2 * (k2 - 1), 1 + k2);
}

FilterCoef highPass1(double k) {
  const double b0 = 1 / (1 + k);
  return {b0, -b0, 0, (1 - k) / (1 + k), 0};
}

FilterCoef highPass2(double k, double qb) {
  return secondOrder(k, qb, 1, -2, 1);
}

FilterCoef lowPass1(double k) {
  // With k = 1 this gives 0.5, 0.5 and no feedback; the gain at DC is 1 for every positive k.
  const double b0 = k / (1 + k);
  return {b0, b0, 0, (1 - k) / (1 + k), 0};
}

FilterCoef lowPass2(double k, double qb) {
  const double k2 = k * k;
  return secondOrder(k, qb, k2, 2 * k2, k2);
}

}  // namespace FixedEq

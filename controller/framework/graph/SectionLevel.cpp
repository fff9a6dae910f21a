#include "SectionLevel.h"

#include <algorithm>
#include <cmath>

double sectionLevel(const FilterCoef& c, double f, double fs) {
  // |H|^2 as polynomials in P = 4 sin^2(w / 2): one sine per frequency instead of cosines of w
  // and 2w, and no cancellation near 0 Hz.
  const double s = std::sin((f * eqmath::kTwoPi / fs) * 0.5);
  const double p = s * s * 4;
  const double bs = c.b0 + c.b1 + c.b2;
  const double as = 1 - c.a1 - c.a2;
  const double n = (c.b0 * c.b2 * p - (4 * c.b0 * c.b2 + (c.b0 + c.b2) * c.b1)) * p + bs * bs;
  const double d = (-c.a2 * p - (-4 * c.a2 - (1 - c.a2) * c.a1)) * p + as * as;
  // Both are squared magnitudes; rounding can push an exact zero (a notch right on its
  // frequency) below 0, which must read as minus infinity, not as an undefined level.
  return 10 * std::log10(std::max(n, 0.0) / std::max(d, 0.0));
}

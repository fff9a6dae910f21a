#include "VariQShelf.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

using Row = double[VariQShelf::kParamCount];

// Per half: h0, h1 denominator Q at Qp 0 and 1; h2, h3 numerator Q at Qp 0 and 1; h4 corner shift
// exponent; h5 Q floor ratio; h6, h7 denominator and numerator Q factors at the shelf's own end
// of the range h8 .. h9; h10 frequency multiplier.
constexpr Row kLoShelfParams[] = {
    {0.5, 1.71, 0.5, 1.63, 0.1,  0.37, 1.0, 1.0, 20, 20000, 1.0,  //
     0.5, 1.71, 0.5, 1.63, 0.16, 0.37, 1.0, 1.0, 20, 20000, 1.0},
    {2.6,  2.6,  0.76, 0.76, 0.0,   1.0, 1.68, 1.36, 20, 20000, 1.0,  //
     2.78, 2.78, 0.73, 0.73, -0.39, 1.0, 1.14, 1.31, 20, 20000, 1.35},
    {0.5, 0.5, 1.0, 1.0, 0.38, 0.0, 1.0, 1.0, 20, 20000, 1.0,  //
     0.5, 0.5, 1.0, 1.0, 0.38, 0.0, 1.0, 1.0, 20, 20000, 1.0},
};

constexpr Row kHiShelfParams[] = {
    {0.5, 1.77, 0.5, 1.33, 0.1,  0.62, 1.0, 1.0, 20, 20000, 1.0,  //
     0.5, 1.77, 0.5, 1.33, 0.09, 0.62, 1.0, 1.0, 20, 20000, 1.0},
    {1.26, 1.26, 0.99, 0.99, 0.5,  0.37, 1.0, 1.0, 20, 20000, 1.62,  //
     1.26, 1.26, 1.07, 1.07, 0.08, 0.25, 1.0, 1.0, 20, 20000, 1.0},
    {0.5, 0.5, 1.0, 1.0, 0.38, 0.0, 1.0, 1.0, 20, 20000, 1.0,  //
     0.5, 0.5, 1.0, 1.0, 0.38, 0.0, 1.0, 1.0, 20, 20000, 1.0},
};

const double* row(const Row* table, uint8_t shape) {
  return shape < std::size(kLoShelfParams) ? table[shape] : nullptr;
}

// Q between its value at slope 0 and at slope 1, geometrically.
double baseQ(double q0, double q1, double qp) {
  if (q0 <= 0 || q1 <= 0) return 0;
  return std::pow(10.0, std::log10(q0) + (std::log10(q1) - std::log10(q0)) * qp);
}

}  // namespace

const double* VariQShelf::getLoShelfInternalParams(uint8_t shape) {
  return row(kLoShelfParams, shape);
}

const double* VariQShelf::getHiShelfInternalParams(uint8_t shape) {
  return row(kHiShelfParams, shape);
}

template <typename T>
uint32_t VariQShelf::setCoef(uint8_t shape, uint8_t shelfType, double f, double gain, double qp,
                             double fs, MusicalEq::FilterCoefT<T>* coef) {
  const double* params = shelfType == kLowShelf    ? getLoShelfInternalParams(shape)
                         : shelfType == kHighShelf ? getHiShelfInternalParams(shape)
                                                   : nullptr;
  if (!params) return MusicalEq::kFailure;
  const double qpUsed = shape == 0 ? qp : 0;  // only Precise uses the slope parameter
  if (MusicalEq::check0dB(gain)) return MusicalEq::setCoefThru(coef);
  if (MusicalEq::checkShelfShape(shelfType) || f <= 0 || MusicalEq::checkQp(qpUsed)) {
    return MusicalEq::kFailure;
  }

  const bool low = shelfType == kLowShelf;
  const double g = std::fabs(gain / 18);
  const double* h = gain >= 0 ? params : params + kParamCount / 2;
  const double fc = f * h[10];
  double ft = fc * std::pow(10.0, (1 - g) * (low ? h[4] : -h[4]));
  const double qaBase = baseQ(h[0], h[1], qpUsed);
  const double qbBase = baseQ(h[2], h[3], qpUsed);
  const double sa = low ? MusicalEq::interpolateLogCurve(fc, h[8], h[9], h[6], 1)
                        : MusicalEq::interpolateLogCurve(fc, h[8], h[9], 1, h[6]);
  const double sb = low ? MusicalEq::interpolateLogCurve(fc, h[8], h[9], h[7], 1)
                        : MusicalEq::interpolateLogCurve(fc, h[8], h[9], 1, h[7]);
  const double q1 = qaBase * sa;
  const double q2 = qbBase * sb;
  const double k = qpUsed >= 0 ? h[5] : h[5] - (1 - (qpUsed + 0.3) / 0.3) * h[5];
  // At 0 dB both Q sit on the floor m, at 18 dB they reach Q1 and Q2, beyond they extrapolate.
  const double m = std::min(q1, q2) * (1 + k);
  const double qa = (q1 - m) * g + m;
  const double qb = (q2 - m) * g + m;
  if (MusicalEq::checkCoefBuf(coef) || fs <= 0 || ft <= 0 || qa <= 0 || qb <= 0) {
    return MusicalEq::kFailure;
  }

  const double v = eqmath::dbToLinear(std::fabs(gain));
  const double r = std::sqrt(v);
  if (!low) ft /= r;
  // The corner never goes above 200 Hz below the Nyquist frequency.
  const double kk = std::tan(eqmath::kPi * std::min(fs * 0.5 - 200, ft) / fs);
  const double k2 = kk * kk;
  double n0, n1, n2, d0, d1, d2;
  if (low) {
    n0 = 1 + r * kk / qb + v * k2;
    n1 = -2 * (1 - v * k2);
    n2 = 1 - r * kk / qb + v * k2;
    d0 = 1 + kk / qa + k2;
    d1 = -2 * (1 - k2);
    d2 = 1 - kk / qa + k2;
  } else {
    n0 = v * (1 + kk / qb + k2);
    n1 = v * (-2 * (1 - k2));
    n2 = v * (1 - kk / qb + k2);
    d0 = 1 + r * kk / qa + v * k2;
    d1 = -2 * (1 - v * k2);
    d2 = 1 - r * kk / qa + v * k2;
  }
  if (gain < 0) {  // a cut swaps numerator and denominator
    std::swap(n0, d0);
    std::swap(n1, d1);
    std::swap(n2, d2);
  }
  *coef = {T(n0 / d0), T(n1 / d0), T(n2 / d0), T(-d1 / d0), T(-d2 / d0)};
  return MusicalEq::kSuccess;
}

template uint32_t VariQShelf::setCoef<double>(uint8_t, uint8_t, double, double, double, double,
                                              MusicalEq::FilterCoefT<double>*);
template uint32_t VariQShelf::setCoef<float>(uint8_t, uint8_t, double, double, double, double,
                                             MusicalEq::FilterCoefT<float>*);

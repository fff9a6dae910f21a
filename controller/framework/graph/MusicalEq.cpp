/*
 * Supplies the parameter checks and shared numeric routines that a filter design calls on its way
 * to a coefficient record. The uint32_t checks return a non-zero status for a refused value, so a
 * caller can join them with || and stop at the first refusal. The bool check0dB works the other
 * way round, with true meaning that the gain counts as flat. Nothing here holds state, so the
 * calls can come in any order.
 */
#include "MusicalEq.h"

#include <cmath>

namespace {
uint32_t failIf(bool failed) {
  return failed ? MusicalEq::kFailure : MusicalEq::kSuccess;
}
}  // namespace

double eqmath::dbToLinear(double db) {
  return std::pow(10.0, db * 0.05);
}

uint32_t MusicalEq::checkZeroDiv(double x) {
  return failIf(std::fabs(x) < 1e-15);
}
bool MusicalEq::check0dB(double gain) {
  return gain > -0.001 && gain < 0.001;
}
uint32_t MusicalEq::checkShelfShape(uint8_t shelfType) {
  return failIf(shelfType != 1 && shelfType != 2);
}
uint32_t MusicalEq::checkFa(double f) {
  return failIf(f <= 0);
}
uint32_t MusicalEq::checkFs(double fs) {
  return failIf(fs <= 0);
}
uint32_t MusicalEq::checkQf(double q) {
  return failIf(q <= 0);
}
uint32_t MusicalEq::checkFsOrfanidis(double fs) {
  return failIf(fs < 44100);
}
uint32_t MusicalEq::checkFc(double f, double fs) {
  return failIf(f <= 0 || f >= fs / 2);
}
uint32_t MusicalEq::checkF0(double f, double fs) {
  return checkFc(f, fs);
}
uint32_t MusicalEq::checkQfOrfanidis(double q) {
  return failIf(q < 0.01);
}
uint32_t MusicalEq::checkQp(double qp) {
  return failIf(qp > 1 || qp < -0.3);
}

// Evaluates the prototype at u, the ratio of half the sampling rate to f, always as a boost, and
// inverts the result for a cut so that both mirror each other. With f at fs / 2, u is 1 and w is
// 0, so m equals v and the full gain comes back. Unusable input gives 0 dB.
double MusicalEq::calcNyquistGain(double f, double gain, double q, double fs) {
  if (fs <= 0 || fs / 2 <= 0 || f <= 0 || q <= 0) return 0;
  const double v = eqmath::dbToLinear(std::fabs(gain));
  const double u = (fs * 0.5 * eqmath::kTwoPi) / (f * eqmath::kTwoPi);
  const double vq = (1 / q) * u;
  const double w = 1 - u * u;
  const double den = vq * vq + w * w;
  if (checkZeroDiv(den)) return 0;
  const double m = std::sqrt((w * w + vq * vq * v * v) / den);
  if (checkZeroDiv(m)) return 0;
  double x = std::fabs(m);
  if (gain < 0) x = 1 / x;
  return 20 * std::log10(x);
}

double MusicalEq::interpolateLogCurve(double x, double x0, double x1, double y0, double y1) {
  if (x <= 0 || x0 <= 0 || x1 <= 0) return y0;
  const double l = std::log10(x);
  const double l0 = std::log10(x0);
  const double l1 = std::log10(x1);
  if (l0 == l1 || y0 == y1 || l <= l0) return y0;
  if (l >= l1) return y1;

  const double lm = l0 + (l1 - l0) * 0.5;
  const double dy = y1 - y0;
  const double ym = y0 + 0.5 * dy;
  const bool firstHalf = l < lm;
  const double le = firstHalf ? l0 : l1;
  const double ye = firstHalf ? y0 : y1;

  // Each half is a quadratic Bezier from its end point to the midpoint, its control point where
  // the tangent through the midpoint reaches the end level.
  const double sigma = 2 * dy / (l1 - l0);
  // With x0 = 10, x1 = 1000, y0 = 0 and y1 = 10, sigma is 10 and lc is 1.5, halfway between l0 = 1
  // and lm = 2. That makes a vanish, which is why the linear case below is needed.
  const double lc = sigma == 0 ? le : (ye - (ym - lm * sigma)) / sigma;
  const double a = lm - 2 * lc + le;
  const double b = 2 * (lc - le);
  const double c = le - l;
  double t = 0;
  if (std::fabs(a) < 1e-15) {
    if (std::fabs(b) < 1e-15) return 0;
    t = -c / b;
  } else {
    const double root = std::sqrt(b * b - 4 * a * c);
    t = firstHalf ? (root - b) / (2 * a) : (-b - root) / (2 * a);
  }
  return ym * t * t + 2 * t * (1 - t) * ye + (1 - t) * (1 - t) * ye;
}
